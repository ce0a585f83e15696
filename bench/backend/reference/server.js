// The benchmark's reference peer: an authenticated read (user details) and a ledger write
// (entry-fee debit) served by express over better-sqlite3, on a copy of the database that
// tp-backend created (same schema, same statements, same transaction per write).
//   node server.js DATABASE PORT_FILE     (the server secret comes from TP_SERVER_SECRET)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const express = require('express');
const Database = require('better-sqlite3');

const db = new Database(process.argv[2]);
db.pragma('journal_mode = WAL');
db.pragma('synchronous = NORMAL');
db.pragma('foreign_keys = ON');
db.pragma('busy_timeout = 10000');
const secretDigest = crypto.createHash('sha256').update(process.env.TP_SERVER_SECRET || '').digest();

const findSession = db.prepare(
  'SELECT s.user_id, s.created, s.last_used, u.is_guest FROM sessions s JOIN users u ON u.id = s.user_id ' +
  'WHERE s.token_hash = ? AND s.revoked = 0 AND u.blocked = 0');
const userRow = db.prepare(
  "SELECT user_name, COALESCE(mobile, '') AS mobile, COALESCE(referral_code, '') AS referral_code, address, state, " +
  'email_id, avatar_id, is_guest FROM users WHERE id = ?');
const balancesOf = db.prepare('SELECT bucket, paise FROM balances WHERE user_id = ?');
const payoutOf = db.prepare(
  'SELECT account_holder, account_number, ifsc_code, bank_name, branch_name, upi_id FROM payout_details ' +
  'WHERE user_id = ? ORDER BY id DESC LIMIT 1');
const txnByKey = db.prepare('SELECT id, amount_paise, balance_after FROM transactions WHERE idempotency_key = ?');
const userExists = db.prepare('SELECT 1 FROM users WHERE id = ?');
const insertTxn = db.prepare(
  'INSERT INTO transactions(user_id, kind, txn_type, amount_paise, description, reference, idempotency_key, ' +
  'game_ref, variation_id, balance_after, created) VALUES (?,?,?,?,?,?,?,?,?,?,?)');
const insertEntry = db.prepare('INSERT INTO ledger_entries(transaction_id, user_id, bucket, delta_paise) VALUES (?,?,?,?)');
const updateBalance = db.prepare('UPDATE balances SET paise = paise + ? WHERE user_id = ? AND bucket = ?');
const insertBalance = db.prepare('INSERT INTO balances(user_id, bucket, paise) VALUES (?,?,?)');

const DAY = 24 * 3600 * 1000;
const money = (paise) => (paise / 100).toFixed(2);
const balances = (id) => {
  const b = { cash: 0, win: 0, bonus: 0, held: 0 };
  for (const row of balancesOf.all(id)) b[row.bucket] = row.paise;
  return b;
};
const invalid = { status: false, isValidSession: false, message: 'Invalid session. Please login again.' };

const app = express();
app.use(express.json({ limit: '64kb' }));

app.get('/api/Client/GameUsers/GetUserDetails', (req, res) => {
  const auth = req.get('Authorization') || '';
  if (!auth.startsWith('Bearer ') || auth.length <= 7) return res.json(invalid);
  const session = findSession.get(crypto.createHash('sha256').update(auth.slice(7)).digest('hex'));
  const now = Date.now();
  if (!session || now - session.last_used > 30 * DAY || now - session.created > 90 * DAY) return res.json(invalid);
  const self = String(session.user_id);
  const claim = req.get('userId');
  if ((claim && claim !== self) || (req.query.userId !== undefined && req.query.userId !== self)) return res.json(invalid);
  const user = userRow.get(session.user_id);
  const b = balances(session.user_id);
  const p = payoutOf.get(session.user_id) || {};
  res.type('application/json; charset=utf-8').send(
    `{"status":true,"isValidSession":true,"message":"","userId":"${self}",` +
    `"userName":${JSON.stringify(user.user_name)},"mobile":${JSON.stringify(user.mobile)},` +
    `"referralCode":${JSON.stringify(user.referral_code)},"address":${JSON.stringify(user.address)},` +
    `"state":${JSON.stringify(user.state)},"emailId":${JSON.stringify(user.email_id)},"avatarId":${user.avatar_id},` +
    `"balance":${money(b.cash + b.win + b.bonus)},"cash":${money(b.cash)},"win":${money(b.win)},` +
    `"bonus":${money(b.bonus)},"accountHolder":${JSON.stringify(p.account_holder || '')},` +
    `"accountNumber":${JSON.stringify(p.account_number || '')},"ifscCode":${JSON.stringify(p.ifsc_code || '')},` +
    `"bankName":${JSON.stringify(p.bank_name || '')},"branchName":${JSON.stringify(p.branch_name || '')},` +
    `"upiId":${JSON.stringify(p.upi_id || '')}}`);
});

const debit = db.transaction((gameId, userId, paise, now) => {
  const key = `entry:${gameId}:${userId}`;
  const kept = txnByKey.get(key);
  if (kept) return kept.amount_paise === paise ? [200, { entryId: String(kept.id), balance: money(kept.balance_after) }]
                                               : [409, { error: 'conflict' }];
  if (!userExists.get(userId)) return [404, { error: 'unknown_player' }];
  const b = balances(userId);
  const shown = b.cash + b.win + b.bonus;
  if (shown < paise) return [402, { error: 'insufficient_funds' }];
  let left = paise;
  const fromBonus = Math.min(left, b.bonus); left -= fromBonus;
  const fromCash = Math.min(left, b.cash); left -= fromCash;
  const postings = [['bonus', -fromBonus], ['cash', -fromCash], ['win', -left]];
  const id = insertTxn.run(userId, 'entry_fee', paise > 0 ? 'debit' : 'none', paise, 'Game entry fee', `game:${gameId}`,
                           key, gameId, null, shown - paise, now).lastInsertRowid;
  for (const [bucket, delta] of postings) {
    if (delta === 0) continue;
    insertEntry.run(id, userId, bucket, delta);
    if (updateBalance.run(delta, userId, bucket).changes === 0) insertBalance.run(userId, bucket, delta);
  }
  return [200, { entryId: String(id), balance: money(shown - paise) }];
});

app.post('/server/v1/games/:gameId/entries', (req, res) => {
  const auth = req.get('Authorization') || '';
  const given = crypto.createHash('sha256').update(auth.startsWith('Bearer ') ? auth.slice(7) : '').digest();
  if (!auth.startsWith('Bearer ') || !crypto.timingSafeEqual(given, secretDigest)) return res.status(401).end();
  const gameId = req.params.gameId;
  if (!/^[A-Za-z0-9_-]{1,64}$/.test(gameId)) return res.status(404).json({ error: 'not_found' });
  const body = req.body || {};
  const userId = Number(body.userId);
  if (!Number.isInteger(userId) || userId <= 0) return res.status(404).json({ error: 'unknown_player' });
  if (typeof body.amount !== 'string' || !/^[0-9]{1,9}(\.[0-9]{1,2})?$/.test(body.amount))
    return res.status(422).json({ error: 'bad_amount' });
  if (body.currency !== 'INR') return res.status(422).json({ error: 'unsupported_currency' });
  const [whole, fraction = ''] = body.amount.split('.');
  const paise = Number(whole) * 100 + Number((fraction + '00').slice(0, 2));
  const [status, answer] = debit.immediate(gameId, userId, paise, Date.now());
  res.status(status).json(answer);
});

const server = app.listen(0, '127.0.0.1', () => {
  fs.writeFileSync(process.argv[3] + '.tmp', `${server.address().port}\n`);
  fs.renameSync(process.argv[3] + '.tmp', process.argv[3]);
});
server.keepAliveTimeout = 60000;
process.on('SIGTERM', () => server.close(() => { db.close(); process.exit(0); }));
