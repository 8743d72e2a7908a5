#include "online/update_thread.h"

#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "online/data_install.h"
#include "online/request_query.h"
#include "online/sha256.h"
#include "online/zip_writer.h"
#include "stations/radio_table.h"
#include "stations/text_table.h"
#include "support/http_server.h"
#include "support/loop_dispatcher.h"
#include "temp_dir.h"

namespace tazmel {
namespace {

using namespace std::chrono_literals;
using test::TestHttpConnection;

// A station-data archive for data/eng/ with the given station names.
std::string DataArchive(const test::TempDir& dir, const std::vector<std::string>& names) {
  const std::filesystem::path built = dir / "built";
  std::filesystem::remove_all(built);
  std::filesystem::create_directories(built);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < names.size(); ++i) {
    StationRecord s;
    s.VID = std::to_string(i + 1);
    s.VRadioName = names[i];
    s.VStreamURL = "http://127.0.0.1/" + names[i];
    lines.push_back(ScrambleLine(FormatStationLine(s)));
  }
  WriteTextTable(built / "data.dat", lines);
  ZipWriter zip;
  zip.Add("data/", "", ZipWriter::Method::kStored, 040755);
  for (const char* name : {"data.dat", "data.idp", "data.idi"}) {
    zip.Add(std::string("data/eng/") + name, test::ReadFile(built / name));
  }
  zip.Add("data/eng/treesys.dat", "0/0/-52,1/By genre=genre.dat\r\n");
  zip.Add("data/eng/genre.dat", "0/0/-52,1/By genre\r\n1/1/1/" + names.front() + "\r\n");
  return zip.Finish();
}

std::string UpdateInf(const std::string& ver, std::size_t size, const std::string& extra = {}) {
  return "[Data]\r\nVer=" + ver + "\r\nUrl=data.zip\r\nSize=" + std::to_string(size) + "\r\n" + extra;
}

class UpdateThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(user_ini_, "[Update]\r\nData_eng=2007-11-06\r\n");
    test::WriteFile(data_ / "data.dat", "old table");
    test::WriteFile(data_ / "datauser.dat", "100001\tmine\r\n");
  }

  UpdateThreadConfig Config(bool interactive = true) {
    UpdateThreadConfig c;
    c.base_address = server_.Url("/eng/");
    c.language_code = "eng";
    c.data_key = "Data_eng";
    c.data_folder = data_;
    c.user_ini = user_ini_;
    c.interactive = interactive;
    c.text_timeout = 1500ms;
    c.archive_timeout = 1500ms;
    c.minute = 100ms;
    return c;
  }

  // The main window's part: install what was staged, record the version.
  bool Listen(UpdateState state, const TUpdateFileRec& rec) {
    states_.push_back(static_cast<int>(state));
    if (state == UpdateState::kFinished) {
      finished_ = true;
      return false;
    }
    last_ = rec;
    if (state != UpdateState::kDataUpdated) return false;
    std::string error;
    if (!CommitStaged(rec.staging, data_, error)) return false;
    return WriteProfileString(user_ini_, "Update", "Data_eng", rec.Ver);
  }

  std::unique_ptr<TUpdateThread> Start(UpdateThreadConfig config) {
    finished_ = false;
    auto thread = std::make_unique<TUpdateThread>(
        loop_, std::move(config), fields_, [this](UpdateState s, const TUpdateFileRec& r) { return Listen(s, r); },
        [this] { ended_ = true; });
    thread->Resume();
    return thread;
  }

  // One whole pass; the states it notified.
  std::vector<int> RunPass(UpdateThreadConfig config) {
    states_.clear();
    auto thread = Start(std::move(config));
    EXPECT_TRUE(loop_.RunUntil([this] { return finished_; }, 10s));
    return states_;
  }

  std::string InstalledVersion() { return ReadProfileString(user_ini_, "Update", "Data_eng", ""); }

  test::TempDir dir_;
  std::filesystem::path user_ini_ = dir_ / "User.ini";
  std::filesystem::path data_ = dir_ / "data/eng";
  test::TestHttpServer server_;
  test::LoopDispatcher loop_;
  ClientFields fields_{"0.1.0.0", "eng", 1033};
  std::vector<int> states_;
  TUpdateFileRec last_;
  bool finished_ = false;
  bool ended_ = false;
};

// Newer data is downloaded and installed; the same or an older version is
// not even fetched; a forced check takes it anyway.
TEST_F(UpdateThreadTest, InstallsOnlyNewerData) {
  const std::string archive = DataArchive(dir_, {"Alpha", "Beta"});
  server_.Serve("/eng/data.zip", {200, "application/zip", archive});

  for (const char* ver : {"2007-11-06", "2007-10-30"}) {
    server_.Serve("/eng/update.inf", {200, "text/plain", UpdateInf(ver, archive.size())});
    EXPECT_EQ(RunPass(Config()), (std::vector<int>{2, 5})) << ver;
  }
  EXPECT_EQ(server_.RequestCount("/eng/data.zip"), 0);
  EXPECT_EQ(test::ReadFile(data_ / "data.dat"), "old table");

  server_.Serve("/eng/update.inf", {200, "text/plain", UpdateInf("2008-01-01", archive.size())});
  EXPECT_EQ(RunPass(Config()), (std::vector<int>{1, 5}));
  EXPECT_EQ(InstalledVersion(), "2008-01-01");
  EXPECT_EQ(last_.Ver, "2008-01-01");
  EXPECT_EQ(last_.Url, server_.Url("/eng/data.zip"));
  EXPECT_EQ(VerifyTextTable(data_ / "data.dat", true), "");
  TRadioTable table;
  ASSERT_TRUE(table.OpenIn(2, data_));
  ASSERT_TRUE(table.LoadByID(2));
  EXPECT_EQ(table.Fields().VRadioName, "Beta");
  EXPECT_EQ(test::ReadFile(data_ / "datauser.dat"), "100001\tmine\r\n");
  EXPECT_FALSE(std::filesystem::exists(StagingFolder(data_)));

  UpdateThreadConfig forced = Config();
  forced.force_data = true;
  EXPECT_EQ(RunPass(forced), (std::vector<int>{1, 5}));
  EXPECT_EQ(server_.RequestCount("/eng/data.zip"), 2);
}

// Whatever is wrong with the answer or the archive, nothing is installed and
// a manual check hears of an error; the installed data stays as it was.
TEST_F(UpdateThreadTest, FailuresChangeNothing) {
  const std::string good = DataArchive(dir_, {"Alpha"});
  std::string corrupt_third = good;
  {
    ZipWriter zip;
    zip.Add("data/eng/treesys.dat", "0/0/-52,1/By genre=genre.dat\r\n");
    zip.Add("data/eng/genre.dat", "0/0/-52,1/By genre\r\n");
    zip.Add("data/eng/country.dat", std::string(4000, 'c'));
    corrupt_third = zip.Finish();
    corrupt_third[corrupt_third.size() - 22 - 3 * 46 - 60 - 40] ^= 0x55;  // inside the third entry's data
  }
  ZipWriter slip;
  slip.Add("data/eng/treesys.dat", "x");
  slip.Add("data/eng/../../User.ini", "[Update]\r\nData_eng=9999\r\n");
  const std::string zip_slip = slip.Finish();

  struct Case {
    const char* what;
    std::string inf;
    std::string archive;
    int inf_status = 200;
  };
  const Case cases[] = {
      {"wrong size", UpdateInf("2009", good.size() + 1), good},
      {"sha mismatch", UpdateInf("2009", good.size(), "Sha256=" + std::string(64, '0') + "\r\n"), good},
      {"404 page", "<html>Not found</html>", good, 404},
      {"corrupt third entry", UpdateInf("2009", corrupt_third.size()), corrupt_third},
      {"zip slip", UpdateInf("2009", zip_slip.size()), zip_slip},
      {"size over 64 MiB", UpdateInf("2009", (64u << 20) + 1), good},
      {"file address", "[Data]\r\nVer=2009\r\nUrl=file:///etc/passwd\r\nSize=10\r\n", good},
      {"empty update.inf", "", good},
  };
  for (const Case& c : cases) {
    server_.Serve("/eng/update.inf", {c.inf_status, "text/plain", c.inf});
    server_.Serve("/eng/data.zip", {200, "application/zip", c.archive});
    EXPECT_EQ(RunPass(Config()), (std::vector<int>{4, 5})) << c.what;
    EXPECT_EQ(InstalledVersion(), "2007-11-06") << c.what;
    EXPECT_EQ(test::ReadFile(data_ / "data.dat"), "old table") << c.what;
    EXPECT_FALSE(std::filesystem::exists(StagingFolder(data_))) << c.what;
  }
  EXPECT_EQ(test::ReadFile(user_ini_), "[Update]\r\nData_eng=2007-11-06\r\n");

  // With the right digest it goes in.
  server_.Serve("/eng/update.inf",
                {200, "text/plain", UpdateInf("2009", good.size(), "Sha256=" + Sha256Hex(good) + "\r\n")});
  server_.Serve("/eng/data.zip", {200, "application/zip", good});
  EXPECT_EQ(RunPass(Config()), (std::vector<int>{1, 5}));
}

// An endless or a slow update.inf ends in an error, within the time-out;
// a redirect is followed.
TEST_F(UpdateThreadTest, EndlessSlowAndRedirected) {
  server_.ServeHandler("/eng/update.inf", [](TestHttpConnection& c) {
    if (!c.WriteHead(200, {{"Content-Type", "text/plain"}})) return;
    c.Write("[Data]\r\n");
    const std::string block(4096, ';');
    while (c.Write(block)) {
    }
  });
  EXPECT_EQ(RunPass(Config()), (std::vector<int>{4, 5}));

  server_.ServeHandler("/eng/update.inf", [](TestHttpConnection& c) {
    if (!c.WriteHead(200, {{"Content-Type", "text/plain"}})) return;
    while (!c.Stopping() && c.Write(";")) c.SleepFor(200ms);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunPass(Config()), (std::vector<int>{4, 5}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  server_.Serve("/eng/update.inf", {302, "text/plain", "", {{"Location", "/elsewhere/update.inf"}}});
  server_.Serve("/elsewhere/update.inf", {200, "text/plain", "[App]\r\nVer=99.0\r\nUrl=new.html\r\n"});
  EXPECT_EQ(RunPass(Config()), (std::vector<int>{3, 5}));
  EXPECT_EQ(last_.Url, server_.Url("/eng/new.html"));
  EXPECT_EQ(last_.Ver, "99.0");
}

// Registration sends the scrambled identity, percent-encoded, and takes the
// trimmed SID answer; a check that is not interactive does only that.
TEST_F(UpdateThreadTest, RegistersWithSid) {
  std::string registration;
  server_.Serve("/eng/update.inf", {200, "text/plain", "[Check]\r\nUrl=check.php\r\nInt=0\r\n"});
  server_.ServeHandler("/eng/check.php?", [&registration](TestHttpConnection& c) {
    registration = c.Target();
    if (c.WriteHead(200, {{"Content-Type", "text/plain"}})) c.Write("SID=abc123\r\n");
  });
  auto thread = Start(Config(false));
  ASSERT_TRUE(loop_.RunUntil([this] { return finished_; }, 5s));
  EXPECT_EQ(states_, (std::vector<int>{5}));
  const std::string identity = ScrambleIdentity(PlainClientIdentity());
  EXPECT_EQ(registration,
            "/eng/check.php?t=0&s=" + PercentEncode(identity) + "&v=0.1.0.0&l=eng&c=1033&d=" + HexText(identity));
  EXPECT_EQ(fields_.Sid(), "SID=abc123");
  EXPECT_TRUE(loop_.RunUntil([this] { return ended_; }, 5s)) << "no report address: the thread ends";
}

// Within one interval only the last report goes out, except that a stop is
// sent at once; addresses lose their user name and password.
TEST_F(UpdateThreadTest, ReportsLastAndStopsAtOnce) {
  server_.Serve("/eng/update.inf", {200, "text/plain", "[Check]\r\nUrl=check.php\r\nInt=1\r\n"});
  server_.Serve("/eng/check.php?", {200, "text/plain", "SID=7"});
  auto thread = Start(Config(false));
  ASSERT_TRUE(loop_.RunUntil([this] { return finished_; }, 5s));
  const std::string prefix = "/eng/check.php?t=1&s=SID%3D7&i=";
  auto reports = [&] {
    std::vector<std::string> sent;
    for (const std::string& target : server_.RequestTargets()) {
      if (target.starts_with(prefix)) sent.push_back(target.substr(prefix.size()));
    }
    return sent;
  };
  thread->QueueReport("P1");
  thread->QueueReport("P2");
  // Interval: 5 "minutes" of 100 ms.
  ASSERT_TRUE(loop_.RunUntil([&] { return !reports().empty(); }, 3s));
  EXPECT_EQ(reports(), (std::vector<std::string>{"P2"}));

  const auto before_stop = std::chrono::steady_clock::now();
  thread->QueueReport("S100002Z" + HexText("http://me:secret@127.0.0.1/a"));
  ASSERT_TRUE(loop_.RunUntil([&] { return reports().size() == 2; }, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - before_stop, 400ms);
  EXPECT_EQ(reports()[1], "S100002Z" + HexText("http://127.0.0.1/a"));
}

// Reports switched off: registration only, the thread then ends.
TEST_F(UpdateThreadTest, ReportsCanBeOff) {
  server_.Serve("/eng/update.inf", {200, "text/plain", "[Check]\r\nUrl=check.php\r\nInt=1\r\n"});
  server_.Serve("/eng/check.php?", {200, "text/plain", "SID=7"});
  UpdateThreadConfig config = Config(false);
  config.send_reports = false;
  auto thread = Start(std::move(config));
  EXPECT_TRUE(loop_.RunUntil([this] { return ended_; }, 5s));
  thread->QueueReport("S1");
  loop_.RunFor(300ms);
  EXPECT_EQ(server_.RequestCount("/eng/check.php?t=1&s=SID%3D7&i=S1"), 0);
}

// Terminating during a slow archive transfer joins the thread within a
// second.
TEST_F(UpdateThreadTest, TerminateDuringSlowTransfer) {
  server_.Serve("/eng/update.inf", {200, "text/plain", UpdateInf("2009", 100000)});
  server_.ServeHandler("/eng/data.zip", [](TestHttpConnection& c) {
    if (!c.WriteHead(200, {{"Content-Type", "application/zip"}, {"Content-Length", "100000"}})) return;
    while (!c.Stopping() && c.Write("z")) c.SleepFor(50ms);
  });
  UpdateThreadConfig config = Config();
  config.archive_timeout = 60s;
  auto thread = Start(std::move(config));
  ASSERT_TRUE(loop_.RunUntil([this] { return server_.RequestCount("/eng/data.zip") > 0; }, 5s));
  loop_.RunFor(200ms);
  const auto start = std::chrono::steady_clock::now();
  thread.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  loop_.RunFor(50ms);
  EXPECT_FALSE(finished_) << "nothing is delivered after the owner let go";
}

// A restart between passes runs another pass with the new flags; during a
// pass it is refused.
TEST_F(UpdateThreadTest, RestartsBetweenPasses) {
  server_.Serve("/eng/update.inf", {200, "text/plain", "[Check]\r\nUrl=check.php\r\nInt=1\r\n"});
  server_.Serve("/eng/check.php?", {200, "text/plain", "SID=7"});
  auto thread = Start(Config(false));
  ASSERT_TRUE(loop_.RunUntil([this] { return finished_; }, 5s));
  EXPECT_EQ(states_, (std::vector<int>{5}));
  finished_ = false;
  ASSERT_TRUE(thread->Restart(false, true));
  ASSERT_TRUE(loop_.RunUntil([this] { return finished_; }, 5s));
  EXPECT_EQ(states_, (std::vector<int>{5, 2, 5}));
  int registrations = 0;
  for (const std::string& target : server_.RequestTargets()) registrations += target.starts_with("/eng/check.php?t=0");
  EXPECT_EQ(registrations, 1) << "registration only on the first pass";
}

}  // namespace
}  // namespace tazmel
