// Profile edits, bank details with the passbook upload, the inbox, support queries, the
// catalogue and offers, and the list paging the screens rely on.

#include "tests/backend/BackendFixture.hpp"

#include "backend/storage/detail/Sqlite.hpp"
#include "table/TableSettings.hpp"

#include <sys/stat.h>

#include <filesystem>

namespace tp::backend::test {
namespace {

constexpr const char* kMobile = "919876543210";
// Only the eight-byte PNG signature is real and the rest is plain text, so a save that accepts
// this has judged the photo by its first bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-image";

// Each test starts with one player signed in. The token goes with requests, and userId is also
// sent where a body or query names the player.
class AccountTest : public BackendFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because signing in needs the backend it prepares.
    BackendFixture::SetUp();
    std::tie(token, userId) = signIn(kMobile);
  }

  Answer editProfile(const std::string& name, const std::string& address, const std::string& state,
                     const std::string& email, int avatar = 1) {
    boost::json::object body{{"userId", userId},   {"userName", name}, {"avatarId", avatar},
                             {"address", address}, {"state", state},   {"emailId", email}};
    return client("PUT", "GameUsers/UpdateUserDetails", boost::json::serialize(body), token);
  }

  // The multipart body the client's account screen sends, with an optional photo part.
  Answer saveBank(std::map<std::string, std::string> fields, const std::optional<std::string>& photo,
                  const std::string& fileName = "passbook.png") {
    // A complete set that passes the checks. The blanks in the account number and the lower-case
    // ifscCode are there so that a test can see them normalised when stored.
    std::map<std::string, std::string> all{
        {"userId", userId},          {"accountHolder", "Asha Rao"}, {"accountNumber", "1234 5678 90"},
        {"ifscCode", "hdfc0001234"}, {"bankName", "HDFC"},          {"branchName", "MG Road"},
        {"upiId", "asha.rao@okhdfc"}};
    // The caller's fields replace the defaults, so a test names only the value it wants to change.
    for (auto& [k, v] : fields) all[k] = v;
    const std::string boundary = "----tpboundary42";
    std::string body;
    for (const auto& [k, v] : all) {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    }
    // Without a photo the part is left out altogether, which differs from sending an empty one.
    if (photo) {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"" + fileName +
              "\"\r\nContent-Type: image/png\r\n\r\n" + *photo + "\r\n";
    }
    // The two dashes after the boundary mark the end of the multipart body.
    body += "--" + boundary + "--\r\n";
    // The content type has to name the same boundary as the body, so it is passed here explicitly.
    return call("POST", "/api/Client/GameUsers/UpdateUserAccountDetails", body, token, {},
                "multipart/form-data; boundary=" + boundary);
  }

  // Gives an empty list when the folder does not exist, so it can be asked before anything was
  // stored. Directory order is not fixed, so callers rely on the count or on there being one file.
  std::vector<std::filesystem::path> passbooks() {
    std::vector<std::filesystem::path> files;
    // The local name hides the fixture's folder, hence the this-> on the right.
    const auto folder = this->folder.path() / "uploads" / "passbook";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }

  std::string token;
  std::string userId;
};

TEST_F(AccountTest, ProfileEditsAreCheckedLikeTheScreenThenStoredTrimmed) {
  const std::string address = "12 Long Street, Bengaluru";
  struct Case {
    std::string name, address, state, email;
    int avatar;
    const char* message;
  };
  // Each row spoils one field and keeps the others acceptable, so the message shows which check
  // refused it. The long values sit one past their limits: an 11-character name and a
  // 201-character address.
  const Case cases[] = {
      {"  ", address, "Goa", "a@b.in", 1, "Name cannot be empty."},
      {"Abcdefghijk", address, "Goa", "a@b.in", 1, "Name cannot exceed 10 characters."},
      {"Asha", "short", "Goa", "a@b.in", 1, "Address should have at least 20 characters."},
      {"Asha", std::string(201, 'x'), "Goa", "a@b.in", 1, "Address cannot exceed 200 characters."},
      {"Asha", address, "Goa", "", 1, "Email Id cannot be empty."},
      {"Asha", address, "Goa", "a@b", 1, "Invalid Email Id."},
      {"Asha", address, "Goa", "a..b@c.in", 1, "Invalid Email Id."},
      {"Asha", address, "Goa", "a@-b.in", 1, "Invalid Email Id."},
      {"Asha", address, "", "a@b.in", 1, "Please select a state."},
      {"Asha", address, "Goa", "a@b.in", 16, "Invalid avatar."},
      {"Asha", address, "Goa", "a@b.in", -1, "Invalid avatar."},
      {"As\x01ha", address, "Goa", "a@b.in", 1, "Invalid Name."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(editProfile(c.name, c.address, c.state, c.email, c.avatar).message(), c.message) << c.message;

  // Ten code points, not ten bytes.
  const Answer saved = editProfile(" आशा राव ", " " + address + " ", "Karnataka", "Asha.Rao+x@Mail.Example.in", 15);
  EXPECT_EQ(saved.message(), "Profile updated.");
  const auto user = wallet(token);
  // Seven code points in 19 bytes of UTF-8, once the outer blanks are gone. A limit of ten bytes
  // would have refused it.
  EXPECT_EQ(user.at("userName").as_string(), "आशा राव");
  EXPECT_EQ(user.at("address").as_string(), address);
  // 15 is stored while 16 was refused above, so it is the highest avatar number.
  EXPECT_EQ(user.at("avatarId").as_int64(), 15);
}

TEST_F(AccountTest, BankDetailsNeedAPhotoWhoseBytesAreAnImageStoredUnderAGeneratedName) {
  // Nothing is on file for this player yet, so there is no earlier photo to fall back on.
  EXPECT_EQ(saveBank({}, std::nullopt).message(), "Passbook or Cancel Cheque photo is required.");
  EXPECT_EQ(saveBank({}, std::string("GIF89a...")).message(), "Only PNG or JPEG images are accepted.");
  // 5,242,880 is 5 * 1024 * 1024. The 21 bytes of kPng in front push the photo just over the
  // limit.
  EXPECT_EQ(saveBank({}, kPng + std::string(5'242'880, 'x')).message(), "File Size cannot be greater than 5 MB");
  // Each pair replaces one default. The ifscCode differs from the accepted one in its fifth
  // character, 1 instead of 0, and the two upiId values fail on the part after the sign and on the
  // missing sign.
  const std::pair<const char*, const char*> refusals[] = {
      {"accountHolder", ""}, {"accountNumber", "12345"}, {"ifscCode", "HDFC1001234"},
      {"bankName", ""},      {"upiId", "a@1bank"},       {"upiId", "no-at-sign"},
  };
  for (const auto& [key, value] : refusals) EXPECT_FALSE(saveBank({{key, value}}, kPng).ok()) << key << "=" << value;
  EXPECT_TRUE(passbooks().empty()) << "nothing stored for a refused request";

  // The file name tries to climb out of the folder. The save still succeeds, because the name is
  // not used for the stored file.
  const Answer saved = saveBank({}, kPng, "../../etc/passwd");
  ASSERT_EQ(saved.message(), "Bank details saved.") << saved.text;
  const auto files = passbooks();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".png");
  EXPECT_EQ(files[0].stem().string().size(), 32u) << "a generated name, never the part's";
  struct stat info {};
  ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
  // Only the owner may read or write the file. The mask drops the file-type bits that stat returns
  // in the same field.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto user = wallet(token);
  // Stored without the blanks it was sent with, and the ifscCode in upper case.
  EXPECT_EQ(user.at("accountNumber").as_string(), "1234567890");
  EXPECT_EQ(user.at("ifscCode").as_string(), "HDFC0001234");
  // Later saves may keep the photo on file; a JPEG is sniffed as one.
  EXPECT_TRUE(saveBank({{"bankName", "ICICI"}}, std::nullopt).ok());
  // The part is still called passbook.png and declared image/png, so the leading bytes decide that
  // it is a JPEG.
  EXPECT_TRUE(saveBank({}, std::string("\xFF\xD8\xFF\xE0jpeg", 8)).ok());
  // The first photo and the JPEG. The save without a photo in between added no file.
  EXPECT_EQ(passbooks().size(), 2u);
  // The same address with a body that is not multipart is refused by its content type, before any
  // field is looked at.
  EXPECT_EQ(call("POST", "/api/Client/GameUsers/UpdateUserAccountDetails", "{}", token).status, 415);
}

// Every save keeps its row and its photo of up to 5 MB: a player may save ten times a day, so
// no one account can fill the disk.
TEST_F(AccountTest, BankDetailsAreSavedAtMostTenTimesADay) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(saveBank({}, kPng).ok()) << i;
  const Answer refused = saveBank({}, kPng);
  EXPECT_FALSE(refused.ok());
  // Reaching the limit must not look like a lost session, or the client would have reason to sign
  // the player out.
  EXPECT_TRUE(refused.validSession());
  // The clock has not moved since the first save, so the full day of 24 * 3600 seconds is still to
  // wait.
  EXPECT_EQ(refused.message(), "Too many requests. Please try again in 86400 seconds.");
  EXPECT_EQ(passbooks().size(), 10u) << "nothing stored for the refused save";
  EXPECT_EQ(saveBank({{"accountNumber", "12345"}}, kPng).message(), "Invalid Account Number.")
      << "a refused save is told what is wrong first";
  // One whole day later the first saves no longer count against the limit.
  clock.advanceMs(24LL * 3600 * 1000);
  EXPECT_TRUE(saveBank({}, kPng).ok());
}

TEST_F(AccountTest, InboxPagesNewestFirstAndReadAndDeleteArePerUser) {
  // Titles run from T0 to T21, so the newest is T21. With the 3 seeded broadcasts the inbox holds
  // 25 messages.
  for (int i = 0; i < 22; ++i)
    ASSERT_EQ(admin("POST", "messages",
                    R"({"userId":")" + userId + R"(","title":"T)" + std::to_string(i) + R"(","description":"D"})")
                  .status,
              200);
  const Answer first = client("GET", "Messages/GetMessages?userId=" + userId + "&msgIdCap=0&limitCount=21", "", token);
  const auto& page = first.json.at("data").as_array();
  ASSERT_EQ(page.size(), 21u);
  // Counts the whole inbox, not just the 21 messages on this page.
  EXPECT_EQ(first.json.at("unreadMessages").as_int64(), 25);
  EXPECT_EQ(page[0].at("title").as_string(), "T21");
  // The cap is the 20th row, T2, and the next page starts below it. The 21st row, T1, therefore
  // comes again as the first of the second page, followed by T0 and the broadcasts.
  const std::string cap = std::to_string(page[19].at("id").as_int64());
  const Answer second = client("GET", "Messages/GetMessages?msgIdCap=" + cap + "&limitCount=21", "", token);
  ASSERT_EQ(second.json.at("data").as_array().size(), 5u) << "the last page: 2 own and the 3 broadcasts";
  // The cap itself is excluded, so nothing lies below id 1. A cap of 0 means no cap, as in the
  // first request.
  EXPECT_EQ(client("GET", "Messages/GetMessages?msgIdCap=1&limitCount=21", "", token).json.at("data").as_array().size(),
            0u);
  // A negative count is refused, while one larger than the inbox simply returns what there is.
  EXPECT_EQ(client("GET", "Messages/GetMessages?limitCount=-1", "", token).message(), "Invalid request.");
  EXPECT_EQ(client("GET", "Messages/GetMessages?limitCount=500", "", token).json.at("data").as_array().size(), 25u);

  // Reading and deleting a broadcast touches only this user's view of it.
  const auto [otherToken, otherId] = signIn("919800000006");
  // Marking the same message twice succeeds both times but lowers the unread count once.
  EXPECT_TRUE(client("PUT", "Messages/ReadMessage?messageId=1", "{}", token).ok());
  EXPECT_TRUE(client("PUT", "Messages/ReadMessage?messageId=1", "{}", token).ok());
  EXPECT_TRUE(client("DELETE", "Messages/DeleteMessage?messageId=2", "{}", token).ok());
  EXPECT_TRUE(client("DELETE", "Messages/DeleteMessage?messageId=2", "{}", token).ok());
  // 25 less the one read and the one deleted while still unread.
  EXPECT_EQ(client("GET", "Messages/GetMessages", "", token).json.at("unreadMessages").as_int64(), 23);
  // The three broadcasts are untouched for the second user, and messages addressed to the first do
  // not show.
  EXPECT_EQ(client("GET", "Messages/GetMessages", "", otherToken).json.at("unreadMessages").as_int64(), 3);
  const std::string own = std::to_string(page[0].at("id").as_int64());
  // Someone else's message gets the same answer as one that does not exist, so the reply does not
  // reveal that the id is in use.
  EXPECT_EQ(client("PUT", "Messages/ReadMessage?messageId=" + own, "{}", otherToken).message(), "Message not found.");
  EXPECT_EQ(client("DELETE", "Messages/DeleteMessage?messageId=999", "{}", token).message(), "Message not found.");
  // Deleted by this user above, so for them it is gone, although the other user still sees it.
  EXPECT_EQ(client("PUT", "Messages/ReadMessage?messageId=2", "{}", token).message(), "Message not found.");
  EXPECT_EQ(client("PUT", "Messages/ReadMessage?messageId=x", "{}", token).message(), "Invalid request.");
}

TEST_F(AccountTest, QueriesAreCheckedListedAndMovedOnByTheOperator) {
  // The author's id travels in the body beside the token, so a test can send one that does not
  // match the session.
  const auto query = [&](const std::string& title, const std::string& description, const std::string& who) {
    return client("POST", "Queries/CreateQuery",
                  boost::json::serialize(
                      boost::json::object{{"title", title}, {"description", description}, {"gameUserId", who}}),
                  token);
  };
  EXPECT_EQ(query(" ", "x", userId).message(), "Title & Description cannot be empty.");
  EXPECT_EQ(query(std::string(101, 't'), "x", userId).message(), "Title or Description is too long.");
  EXPECT_FALSE(query("t", "d", "").validSession()) << "a blank user claim is a mismatch";
  // The refused queries above left nothing behind.
  EXPECT_TRUE(client("GET", "Queries/GetQueries", "", token).json.at("data").as_array().empty());
  EXPECT_EQ(query("Withdrawal late", "Asked on Monday", userId).message(), "Query submitted.");
  // The time moves on before the list is read, so createTime below has to be the moment of
  // creation and not of reading.
  clock.advanceMs(60'000);
  const auto list = client("GET", "Queries/GetQueries?queryIdCap=0&limitCount=21", "", token).json.at("data");
  ASSERT_EQ(list.as_array().size(), 1u);
  EXPECT_EQ(list.at(0).at("status").as_string(), "Pending");
  EXPECT_EQ(list.at(0).at("gameUserId").as_string(), userId);
  EXPECT_EQ(list.at(0).at("createTime").as_string(), "2026-01-01 05:30:31") << "00:00:31 UTC shown at +05:30";
  const std::string id = std::to_string(list.at(0).at("id").as_int64());
  EXPECT_EQ(admin("POST", "queries/" + id, R"({"status":"Resolved"})").status, 200);
  // A status outside the known set is refused, and the read below shows that Resolved still
  // stands.
  EXPECT_EQ(admin("POST", "queries/" + id, R"({"status":"Lost"})").status, 422);
  EXPECT_EQ(client("GET", "Queries/GetQueries", "", token).json.at("data").at(0).at("status").as_string(), "Resolved");
  // With the first accepted query these 19 make 20, the day's limit, so the next one fails. The
  // refused attempts were not counted, or the loop would have failed earlier.
  for (int i = 1; i < 20; ++i) ASSERT_TRUE(query("t", "d", userId).ok());
  EXPECT_EQ(query("t", "d", userId).message(), "Too many queries today. Please try again tomorrow.");
}

TEST_F(AccountTest, CatalogueOffersAndVersionCarryTheSeed) {
  const Answer catalogue = client("GET", "Games/GetGameDetails?userId=" + userId, "", token);
  ASSERT_TRUE(catalogue.ok());
  const auto& games = catalogue.json.at("games").as_array();
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].at("hiddenName").as_string(), "rummy_points");
  EXPECT_EQ(games[2].at("hiddenName").as_string(), "rummy_deals");
  const auto& pool = games[1].at("variations").as_array();
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_EQ(pool[1].at("hiddenName").as_string(), "pool_201");
  const auto& parameters = pool[0].at("roomParameters").as_array();
  ASSERT_EQ(parameters.size(), 7u);
  EXPECT_EQ(parameters[1].at("hiddenName").as_string(), "prize");
  EXPECT_TRUE(parameters[6].at("isPlayInfo").as_bool());
  const auto& room = pool[0].at("rooms").at(2);
  EXPECT_EQ(room.at("id").as_int64(), 2103);
  // A room holds its values as a bare list matched to roomParameters by position, so both must
  // have the same length.
  EXPECT_EQ(room.at("data").as_array().size(), parameters.size());
  EXPECT_EQ(games[0].at("variations").at(0).at("roomParameters").at(1).at("hiddenName").as_string(), "point_value");
  // A room that let matchmaking drop a player sooner than the table server's reconnect grace
  // would take the seat of a player who may still come back.
  const double grace = tp::table::TableSettings{}.reconnectGraceSeconds;
  int rooms = 0;
  for (const auto& game : games) {
    for (const auto& variation : game.at("variations").as_array()) {
      const auto& names = variation.at("roomParameters").as_array();
      for (const auto& seeded : variation.at("rooms").as_array()) {
        // The position is looked up by name for each variation, because the columns differ between
        // games: the second is prize in one and point_value in another.
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (names[i].at("hiddenName").as_string() != "remove_player_time") continue;
          ++rooms;
          EXPECT_GE(std::stod(std::string(seeded.at("data").at(i).as_string())), grace) << seeded.at("id");
        }
      }
    }
  }
  // Makes sure the loop found something to check. If the parameter were renamed, no room would
  // match and the comparison above would pass without running.
  EXPECT_EQ(rooms, 10);
  EXPECT_EQ(catalogue.json.at("bundles").at(0).at("androidUrl").as_string(),
            "http://backend.test/downloads/rummy_points.android");

  const Answer offers = client("GET", "Offer/GetOfferDetails", "", token);
  EXPECT_EQ(offers.json.at("BonusRooms").as_array().size(), 2u);
  EXPECT_EQ(offers.json.at("Winners").at(0).at("reward").as_string(), "₹750");
  // Searched in the raw text, because parsing would lose the two decimals: 5.00 and 5 are the same
  // number once read.
  EXPECT_NE(offers.text.find(R"("gamesPlayed":10,"reward":5.00})"), std::string::npos) << offers.text;
  EXPECT_NE(offers.text.find(R"("dailyReward":20.00,)"), std::string::npos);
  // Sent with an empty token: the version can be asked for before signing in.
  const Answer version = client("GET", "Utilities/GetLatestVersion", "", "");
  EXPECT_EQ(version.json.at("version").as_string(), "0.1.0");
  EXPECT_EQ(version.json.at("serverPort").as_int64(), 31000);
  EXPECT_EQ(version.json.at("url").as_string(), "http://backend.test/downloads/tavrel-paplu-0.1.0.apk");
}

TEST_F(AccountTest, AnOlderDatabaseGetsTheLongerSeededHoldButKeepsAnOperatorsOwn) {
  // The backend and then the store are let go first, so the file is closed before it is edited
  // directly.
  backend.reset();
  store.reset();
  const std::string database = (folder.path() / "backend.sqlite").string();
  {
    sqlite::Connection raw(database);
    // Puts the old value 30 into the fifth entry of each room and sets the schema version back to
    // 1, so the next start treats the file as an older one.
    raw.exec("UPDATE rooms SET data = json_set(data, '$[4]', '30'); PRAGMA user_version = 1");
    // One room gets a value that was never a seeded one, standing for an operator's own choice.
    raw.exec("UPDATE rooms SET data = json_set(data, '$[4]', '45') WHERE id = 2102");
  }
  start();
  sqlite::Connection raw(database);
  auto s = raw.prepare("SELECT id, json_extract(data, '$[4]') FROM rooms ORDER BY id");
  int rooms = 0;
  while (s.step()) {
    ++rooms;
    // The untouched 30 is raised to 60, while the 45 of room 2102 is kept.
    EXPECT_EQ(s.text(1), s.integer(0) == 2102 ? "45" : "60") << s.integer(0);
  }
  // Without this count an empty table would pass, since the loop would check nothing.
  EXPECT_EQ(rooms, 10);
}

TEST_F(AccountTest, AnEmptyStoreServesEmptyListsAndReopensWithoutSeed) {
  // Set before the restart, so the version reply further down can be seen to take its port from
  // the settings.
  settings.masterServerPort = 32000;
  backend.reset();
  store.reset();
  // Removes the database together with the uploads, so the next start creates a new file, this
  // time without the seed.
  std::filesystem::remove_all(folder.path());
  std::filesystem::create_directories(folder.path());
  start(false);
  const auto [fresh, id] = signIn(kMobile);
  EXPECT_TRUE(client("GET", "Games/GetGameDetails", "", fresh).json.at("games").as_array().empty());
  // The three broadcasts belong to the seed, so a new user here has no messages at all.
  EXPECT_EQ(client("GET", "Messages/GetMessages", "", fresh).json.at("unreadMessages").as_int64(), 0);
  EXPECT_EQ(client("GET", "Utilities/GetLatestVersion", "", "").json.at("serverPort").as_int64(), 32000);
  start(true);  // an existing file is migrated, never re-seeded
  // Uses the token from before the restart, so it also needs the session to have been kept.
  EXPECT_TRUE(client("GET", "Games/GetGameDetails", "", fresh).json.at("games").as_array().empty());
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", fresh).ok()) << "sessions survive a restart";
}

TEST_F(AccountTest, RequestsThatDoNotReadGetTheirHttpErrors) {
  // Three ways for a body not to read: broken JSON, an array where an object is expected, and a
  // field of the wrong type.
  EXPECT_EQ(client("POST", "Login/GenerateOtp", "{not json", "").status, 400);
  EXPECT_EQ(client("POST", "Login/GenerateOtp", "[1]", "").status, 400);
  EXPECT_EQ(client("POST", "Login/GenerateOtp", R"({"mobile":["x"]})", "").status, 400);
  EXPECT_EQ(call("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":"919876543210"})", "", {}, "text/plain").status,
            415);
  // A parameter after the media type is allowed. The status is 200 although the body names no
  // mobile, since it reads as a JSON object.
  EXPECT_EQ(call("POST", "/api/Client/Login/GenerateOtp", "{}", "", {}, "application/json; charset=utf-8").status, 200);
  // A known path with the wrong method gives 405, while an unknown path gives 404.
  EXPECT_EQ(client("GET", "Login/GenerateOtp", "", "").status, 405);
  EXPECT_EQ(client("GET", "No/Such", "", "").status, 404);
  EXPECT_EQ(call("GET", "/api/client/Login/GenerateOtp").status, 404) << "paths are case-sensitive";
  const Answer missing = call("GET", "/nowhere");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.message(), "Not found.");
  bool hasId = false;
  // Looks through the raw headers for a request id that is not empty, which a failed request must
  // carry too.
  for (const auto& [name, value] : missing.raw.headers) hasId = hasId || (name == "X-Request-Id" && !value.empty());
  EXPECT_TRUE(hasId);
  // The encoded slash would lead one folder up to the database, so it must not be followed.
  EXPECT_EQ(call("GET", "/downloads/..%2Fbackend.sqlite").status, 404);
  EXPECT_EQ(call("GET", "/downloads/backend.sqlite").status, 404) << "only the downloads folder is served";
}

}  // namespace
}  // namespace tp::backend::test
