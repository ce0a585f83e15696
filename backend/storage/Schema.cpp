/*
 * Holds the SQL that builds the database and the SQL that first fills it, and hands both out
 * through two accessors. SqliteStore's constructor runs the migrations that the file still lacks
 * and, for a fresh file opened with seeding, the seed inside the last migration's transaction.
 * Part of the money rules lives here as CHECK constraints, unique keys and triggers, which refuse
 * a statement that would break them. The status, kind and bucket words are compared literally in
 * SqliteStore, so a change of wording has to be made on both sides.
 */
#include "backend/storage/Schema.hpp"

namespace tp::backend::schema {

namespace {

// The sqlite_sequence row makes the first user id 100001. Ledger entries can be neither changed
// nor deleted, while a transaction can be updated, which recordResult() needs to fill in
// variation_id. The unique idempotency_key stops one operation from being booked twice. `balances`
// is a cache of the ledger sums per user and bucket, and post() keeps the two in step. Deleting a
// user takes their sessions, messages and message states along; tables that refer to users without
// CASCADE, such as transactions, block the deletion instead, which is why sweep() passes over
// guests who have rows there.
constexpr const char* kMigration1 = R"sql(
CREATE TABLE users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT NOT NULL,
  mobile TEXT UNIQUE,
  referral_code TEXT UNIQUE,
  address TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT '',
  email_id TEXT NOT NULL DEFAULT '',
  avatar_id INTEGER NOT NULL DEFAULT 0,
  is_guest INTEGER NOT NULL DEFAULT 0,
  blocked INTEGER NOT NULL DEFAULT 0,
  referred_by INTEGER REFERENCES users(id),
  created INTEGER NOT NULL);
INSERT INTO sqlite_sequence(name, seq) VALUES('users', 100000);

CREATE TABLE sessions(
  id INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created INTEGER NOT NULL,
  last_used INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX sessions_by_user ON sessions(user_id, revoked);

CREATE TABLE otp_codes(
  id INTEGER PRIMARY KEY,
  mobile TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  consumed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX otp_codes_by_mobile ON otp_codes(mobile, consumed, id);

CREATE TABLE transactions(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  txn_type TEXT NOT NULL CHECK (txn_type IN ('credit', 'debit', 'none')),
  amount_paise INTEGER NOT NULL CHECK (amount_paise >= 0),
  description TEXT NOT NULL,
  reference TEXT NOT NULL,
  idempotency_key TEXT NOT NULL UNIQUE,
  game_ref TEXT,
  variation_id INTEGER,
  balance_after INTEGER NOT NULL,
  created INTEGER NOT NULL);
CREATE INDEX transactions_by_user ON transactions(user_id, id);
CREATE INDEX transactions_by_game ON transactions(game_ref, kind);
CREATE TRIGGER transactions_kept BEFORE DELETE ON transactions
  BEGIN SELECT RAISE(ABORT, 'transactions are never deleted'); END;

CREATE TABLE ledger_entries(
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  bucket TEXT NOT NULL CHECK (bucket IN ('cash', 'win', 'bonus', 'held')),
  delta_paise INTEGER NOT NULL);
CREATE INDEX ledger_entries_by_transaction ON ledger_entries(transaction_id);
CREATE INDEX ledger_entries_by_user ON ledger_entries(user_id, bucket);
CREATE TRIGGER ledger_entries_no_update BEFORE UPDATE ON ledger_entries
  BEGIN SELECT RAISE(ABORT, 'ledger entries are append-only'); END;
CREATE TRIGGER ledger_entries_no_delete BEFORE DELETE ON ledger_entries
  BEGIN SELECT RAISE(ABORT, 'ledger entries are append-only'); END;

CREATE TABLE balances(
  user_id INTEGER NOT NULL REFERENCES users(id),
  bucket TEXT NOT NULL,
  paise INTEGER NOT NULL CHECK (paise >= 0),
  PRIMARY KEY(user_id, bucket)) WITHOUT ROWID;

CREATE TABLE request_keys(
  user_id INTEGER NOT NULL REFERENCES users(id),
  endpoint TEXT NOT NULL,
  key TEXT NOT NULL,
  body_hash TEXT NOT NULL,
  result_id INTEGER NOT NULL,
  PRIMARY KEY(user_id, endpoint, key)) WITHOUT ROWID;

CREATE TABLE orders(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_paise INTEGER NOT NULL CHECK (amount_paise > 0),
  status TEXT NOT NULL CHECK (status IN ('created', 'paid', 'cancelled', 'expired')),
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  page_nonce TEXT NOT NULL DEFAULT '',
  txn_id TEXT NOT NULL DEFAULT '',
  payment_id TEXT NOT NULL DEFAULT '');
CREATE INDEX orders_by_user ON orders(user_id, status);

CREATE TABLE payout_details(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  account_holder TEXT NOT NULL,
  account_number TEXT NOT NULL,
  ifsc_code TEXT NOT NULL,
  bank_name TEXT NOT NULL,
  branch_name TEXT NOT NULL,
  upi_id TEXT NOT NULL,
  photo_file TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE INDEX payout_details_by_user ON payout_details(user_id, id);

CREATE TABLE withdrawals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_paise INTEGER NOT NULL CHECK (amount_paise > 0),
  status TEXT NOT NULL CHECK (status IN ('pending', 'paid', 'refused')),
  payout_id INTEGER NOT NULL REFERENCES payout_details(id),
  note TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  settled INTEGER);

CREATE TABLE game_results(
  game_id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL,
  game_type TEXT NOT NULL,
  variation_id INTEGER NOT NULL,
  body_hash TEXT NOT NULL,
  created INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE game_result_players(
  game_id TEXT NOT NULL REFERENCES game_results(game_id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  points INTEGER NOT NULL,
  position INTEGER NOT NULL,
  won INTEGER NOT NULL,
  amount_paise INTEGER NOT NULL,
  PRIMARY KEY(game_id, user_id)) WITHOUT ROWID;
CREATE INDEX game_result_players_by_user ON game_result_players(user_id);

CREATE TABLE messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE INDEX messages_by_user ON messages(user_id, id);
CREATE TABLE message_states(
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  is_read INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, message_id)) WITHOUT ROWID;

CREATE TABLE queries(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  status TEXT NOT NULL,
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL);
CREATE INDEX queries_by_user ON queries(user_id, id);

CREATE TABLE categories(id INTEGER PRIMARY KEY, name TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE bundles(id INTEGER PRIMARY KEY, name TEXT NOT NULL, android_url TEXT NOT NULL, ios_url TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE games(id INTEGER PRIMARY KEY, hidden_name TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,
  bundle_id INTEGER NOT NULL REFERENCES bundles(id), category_ids TEXT NOT NULL, keywords TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE variations(id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL REFERENCES games(id),
  hidden_name TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, category_ids TEXT NOT NULL, keywords TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE room_parameters(variation_id INTEGER NOT NULL REFERENCES variations(id), id INTEGER NOT NULL,
  hidden_name TEXT NOT NULL, display_name TEXT NOT NULL, is_visible INTEGER NOT NULL, is_play_info INTEGER NOT NULL,
  dimension INTEGER NOT NULL, value TEXT NOT NULL DEFAULT '', PRIMARY KEY(variation_id, id)) WITHOUT ROWID;
CREATE TABLE rooms(id INTEGER PRIMARY KEY, variation_id INTEGER NOT NULL REFERENCES variations(id),
  data TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1);

CREATE TABLE documents(name TEXT PRIMARY KEY, body TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE app_versions(id INTEGER PRIMARY KEY, version TEXT NOT NULL, url TEXT NOT NULL, server_ip TEXT NOT NULL,
  server_port INTEGER NOT NULL, wait_time REAL NOT NULL, created INTEGER NOT NULL);
)sql";

// The position is the version: element 0 takes a file from user_version 0 to 1. A new migration
// goes at the end, and an entry that files have already run stays as it is, because a file at
// version 1 starts at element 1 and would never see a change to element 0. Each entry runs inside
// a transaction opened by the constructor, so it must not BEGIN or COMMIT itself. The seed below
// runs after the last entry and therefore has to fit the newest schema.
constexpr const char* kMigrations[] = {kMigration1};

// Bundle and package addresses starting with '/' are completed with the public address
// when they are handed out.
constexpr const char* kDefaultSeed = R"sql(
INSERT INTO categories(id, name, sort) VALUES (1, 'Rummy', 1), (2, 'Popular', 2), (3, 'Tournaments', 3);
INSERT INTO bundles(id, name, android_url, ios_url, sort) VALUES
  (1, 'rummy_points', '/downloads/rummy_points.android', '/downloads/rummy_points.ios', 1),
  (2, 'rummy_pool', '/downloads/rummy_pool.android', '/downloads/rummy_pool.ios', 2),
  (3, 'rummy_deals', '/downloads/rummy_deals.android', '/downloads/rummy_deals.ios', 3);
INSERT INTO games(id, hidden_name, display_name, bundle_id, category_ids, keywords, sort) VALUES
  (1, 'rummy_points', 'Points Rummy', 1, '[1,2]', '["rummy","points","13 card"]', 1),
  (2, 'rummy_pool', 'Pool Rummy', 2, '[1]', '["rummy","pool","101","201"]', 2),
  (3, 'rummy_deals', 'Deals Rummy', 3, '[1]', '["rummy","deals"]', 3);
INSERT INTO variations(id, game_id, hidden_name, display_name, category_ids, keywords, sort) VALUES
  (11, 1, 'points', 'Points', '[1,2]', '["points"]', 1),
  (21, 2, 'pool_101', 'Pool 101', '[1]', '["pool","101"]', 1),
  (22, 2, 'pool_201', 'Pool 201', '[1]', '["pool","201"]', 2),
  (31, 3, 'deals_2', 'Best of 2', '[1]', '["deals"]', 1);
INSERT INTO room_parameters(variation_id, id, hidden_name, display_name, is_visible, is_play_info, dimension)
  SELECT v.id, p.id, CASE WHEN p.id = 2 AND v.id <> 11 THEN 'prize' ELSE p.hidden_name END,
         CASE WHEN p.id = 2 AND v.id <> 11 THEN 'Prize' ELSE p.display_name END, p.is_visible, p.is_play_info,
         p.dimension
  FROM variations v, (
    SELECT 1 AS id, 'entry_fee' AS hidden_name, 'Entry Fee' AS display_name, 1 AS is_visible, 0 AS is_play_info,
           25 AS dimension
    UNION ALL SELECT 2, 'point_value', 'Point Value', 1, 0, 25
    UNION ALL SELECT 3, 'max_players', 'Players', 1, 0, 20
    UNION ALL SELECT 4, 'min_players', '', 0, 0, 0
    UNION ALL SELECT 5, 'remove_player_time', '', 0, 0, 0
    UNION ALL SELECT 6, 'room_destroy_time', '', 0, 0, 0
    UNION ALL SELECT 7, 'play', 'Play', 1, 1, 30) p;
INSERT INTO rooms(id, variation_id, data, sort) VALUES
  (1101, 11, '["0","0","2","2","60","300","Play"]', 1),
  (1102, 11, '["8.00","0.10","2","2","60","300","Play"]', 2),
  (1103, 11, '["80.00","1.00","6","2","60","300","Play"]', 3),
  (2101, 21, '["0","0","2","2","60","300","Play"]', 1),
  (2102, 21, '["10.00","18.00","2","2","60","300","Play"]', 2),
  (2103, 21, '["50.00","270.00","6","2","60","300","Play"]', 3),
  (2201, 22, '["25.00","45.00","2","2","60","300","Play"]', 1),
  (2202, 22, '["100.00","540.00","6","2","60","300","Play"]', 2),
  (3101, 31, '["0","0","2","2","60","300","Play"]', 1),
  (3102, 31, '["20.00","36.00","2","2","60","300","Play"]', 2);
INSERT INTO messages(id, user_id, title, description, created) VALUES
  (1, NULL, 'Welcome to Tavrel Paplu', 'Play points, pool and deals rummy. Good luck!', 0),
  (2, NULL, 'Pool 201 tables are live', 'Try Pool 201 from ₹25.', 0),
  (3, NULL, 'Play responsibly', 'Set yourself limits. Contact support for help.', 0);
INSERT INTO documents(name, body) VALUES ('offers', '{"BonusRooms":[
  {"id":1,"name":"Pool 101 - ₹10","bonus":[{"id":1,"gamesPlayed":10,"reward":5.0},{"id":2,"gamesPlayed":25,"reward":15.0},
    {"id":3,"gamesPlayed":50,"reward":40.0}]},
  {"id":2,"name":"Points - ₹0.10","bonus":[{"id":4,"gamesPlayed":20,"reward":10.0},{"id":5,"gamesPlayed":60,"reward":35.0}]}],
 "PrizeRooms":[{"id":1,"name":"Pool 201 - ₹100","dailyGamesPlayed":10,"dailyReward":20.0,"weeklyGamesPlayed":50,
   "weeklyReward":150.0,"monthlyGamesPlayed":200,"monthlyReward":750.0,"monthlyExtraBonus":"₹1,000 bonus",
   "annuallyCashPrize":"₹50,000","annuallyExtraBonus":""}],
 "Winners":[{"userName":"Asha","fromDate":"2024-01-01","toDate":"2024-01-31","type":"Monthly","reward":"₹750",
   "roomName":"Pool 201 - ₹100"},
  {"userName":"Ravi","fromDate":"2024-02-05","toDate":"2024-02-11","type":"Weekly","reward":"₹150",
   "roomName":"Pool 201 - ₹100"}]}');
INSERT INTO app_versions(version, url, server_ip, server_port, wait_time, created) VALUES
  ('0.1.0', '/downloads/tavrel-paplu-0.1.0.apk', '127.0.0.1', 31000, 10.0, 0);
)sql";

}  // namespace

// The span views a static array of static strings, so it stays valid for the life of the program.
// Its length is also the schema version that SqliteStore reports and accepts at most: with one
// entry, a file marked 2 is refused at opening.
std::span<const char* const> migrations() { return kMigrations; }

// Parents are inserted before the rows that refer to them, since foreign keys are enforced while
// this runs. A room's `data` lines up with its variation's room_parameters in id order: room 1102
// has entry fee 8.00, point value 0.10 and 2 players at most. Parameter 2 is the prize in every
// variation but 11, so room 2102 charges 10.00 and offers 18.00. Adding or moving a parameter
// means changing each room's list as well. Messages with a NULL user_id are shown to every user.
const char* defaultSeed() { return kDefaultSeed; }

}  // namespace tp::backend::schema
