#include "online/browser_fetch.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/registry.h"
#include "support/http_server.h"
#include "support/loop_dispatcher.h"
#include "support/scoped_env.h"
#include "temp_dir.h"

namespace tazmel {
namespace {

using namespace std::chrono_literals;

// A real-time loop that counts how often the waiting side let events run.
class CountingDispatcher : public test::LoopDispatcher {
 public:
  void ProcessEvents(std::chrono::milliseconds max_wait) override {
    ++process_events_calls_;
    LoopDispatcher::ProcessEvents(max_wait);
  }
  int ProcessEventsCalls() const { return process_events_calls_; }

 private:
  int process_events_calls_ = 0;
};

// Waits on a server thread until `flag` is set, or gives up after a while.
bool AwaitFlag(test::TestHttpConnection& connection, const std::atomic<bool>& flag) {
  for (int i = 0; i < 1000 && !flag && !connection.Stopping(); ++i) connection.SleepFor(10ms);
  return flag;
}

class BrowserProxyTest : public ::testing::Test {
 protected:
  // The machine's own proxy variables must not leak into the cases.
  test::ScopedEnv lower_{"http_proxy", std::nullopt};
  test::ScopedEnv upper_{"HTTP_PROXY", std::nullopt};
  test::TempDir dir_;
  Registry registry_{dir_ / "registry.ini"};
};

// An enabled ProxyServer is split at its first ":"; otherwise the
// environment's proxy counts, in any of its usual spellings.
TEST_F(BrowserProxyTest, ReadsRegistryThenEnvironment) {
  struct Case {
    std::optional<std::string> enable, server, env_lower, env_upper;
    ProxySetting proxy;
  } cases[] = {
      {"1", "proxy.example:3128", std::nullopt, std::nullopt, {"proxy.example", "3128"}},
      {"1", "proxy.example", std::nullopt, std::nullopt, {"proxy.example", "8080"}},
      {"1", "proxy.example:3128", "http://env:1/", std::nullopt, {"proxy.example", "3128"}},
      {"0", "proxy.example:3128", std::nullopt, std::nullopt, {}},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
      {"0", "proxy.example:3128", "http://env.example:3129/", std::nullopt, {"env.example", "3129"}},
      {std::nullopt, std::nullopt, "env.example:81", std::nullopt, {"env.example", "81"}},
      {std::nullopt, std::nullopt, std::nullopt, "env.example", {"env.example", "8080"}},
      {std::nullopt, std::nullopt, "http://user:secret@env.example:8000", std::nullopt, {"env.example", "8000"}},
      {std::nullopt, std::nullopt, "http://[::1]:3128/", std::nullopt, {"[::1]", "3128"}},
      {"yes", "proxy.example:3128", std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Registry registry(dir_ / "case.ini");
    if (c.enable) {
      ASSERT_TRUE(registry.WriteString(kInternetSettingsKey, "ProxyEnable", *c.enable));
    }
    if (c.server) {
      ASSERT_TRUE(registry.WriteString(kInternetSettingsKey, "ProxyServer", *c.server));
    }
    test::ScopedEnv lower("http_proxy", c.env_lower);
    test::ScopedEnv upper("HTTP_PROXY", c.env_upper);
    const ProxySetting proxy = BrowserProxy(registry);
    EXPECT_EQ(proxy.host, c.proxy.host) << c.server.value_or("-") << " " << c.env_lower.value_or("-");
    EXPECT_EQ(proxy.port, c.proxy.port) << c.server.value_or("-") << " " << c.env_lower.value_or("-");
    std::filesystem::remove(registry.File());
  }
}

// The port text becomes a number; what is not a port number gives 80.
TEST(ProxyPortNumberTest, ParsesPort) {
  struct Case {
    std::string_view port;
    int number;
  } cases[] = {{"3128", 3128}, {" 8080 ", 8080}, {"abc", 80}, {"", 80}, {"12ab", 80}, {"0", 80}, {"70000", 80}};
  for (const Case& c : cases) EXPECT_EQ(ProxyPortNumber(c.port), c.number) << c.port;
}

class BrowserProxyFetchTest : public BrowserProxyTest {
 protected:
  std::string Fetch(std::string_view path) { return BrowserProxyFetch(server_.Url(path), dispatcher_, registry_); }

  CountingDispatcher dispatcher_;
  test::TestHttpServer server_;
};

// A reply comes back as text; failures and replies cut off at the size
// limit give "".
TEST_F(BrowserProxyFetchTest, ReturnsTextOrNothing) {
  server_.Serve("/page", {200, "text/html", "<html>page</html>"});
  server_.Serve("/huge", {200, "text/html", std::string(512 * 1024 + 1, 'h')});
  server_.ServeHandler("/stream", [](test::TestHttpConnection& connection) {
    if (!connection.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
    const std::string block(4096, 's');
    while (connection.Write(block)) {
    }
  });
  EXPECT_EQ(Fetch("/page"), "<html>page</html>");
  EXPECT_EQ(Fetch("/missing"), "");
  EXPECT_EQ(Fetch("/huge"), "");
  EXPECT_EQ(Fetch("/stream"), "");
  EXPECT_EQ(
      BrowserProxyFetch("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/", dispatcher_, registry_),
      "");
}

// The enabled browser proxy carries the request.
TEST_F(BrowserProxyFetchTest, UsesBrowserProxy) {
  ASSERT_TRUE(registry_.WriteInteger(kInternetSettingsKey, "ProxyEnable", 1));
  ASSERT_TRUE(
      registry_.WriteString(kInternetSettingsKey, "ProxyServer", "127.0.0.1:" + std::to_string(server_.Port())));
  server_.Serve("http://station.invalid/live", {200, "text/plain", "via proxy"});
  EXPECT_EQ(BrowserProxyFetch("http://station.invalid/live", dispatcher_, registry_), "via proxy");
  EXPECT_EQ(server_.RequestTargets(), std::vector<std::string>{"http://station.invalid/live"});
}

// While the server holds its answer back, calls posted to the user-interface
// thread still run: the fetch keeps processing events.
TEST_F(BrowserProxyFetchTest, KeepsProcessingEventsWhileWaiting) {
  std::atomic<bool> ran{false};
  server_.ServeHandler("/slow", [&](test::TestHttpConnection& connection) {
    dispatcher_.Post([&] { ran = true; });
    if (!AwaitFlag(connection, ran)) return;
    connection.WriteHead(200, {{"Content-Type", "text/plain"}, {"Content-Length", "4"}});
    connection.Write("late");
  });
  EXPECT_EQ(Fetch("/slow"), "late");
  EXPECT_TRUE(ran);
  EXPECT_GT(dispatcher_.ProcessEventsCalls(), 0);
}

// An event run while waiting may itself fetch; each call gets its own reply.
TEST_F(BrowserProxyFetchTest, NestedFetchesKeepTheirReplies) {
  std::atomic<bool> inner_done{false};
  std::string inner;
  server_.Serve("/inner", {200, "text/plain", "inner reply"});
  server_.ServeHandler("/outer", [&](test::TestHttpConnection& connection) {
    dispatcher_.Post([&] {
      inner = Fetch("/inner");
      inner_done = true;
    });
    if (!AwaitFlag(connection, inner_done)) return;
    connection.WriteHead(200, {{"Content-Type", "text/plain"}, {"Content-Length", "11"}});
    connection.Write("outer reply");
  });
  EXPECT_EQ(Fetch("/outer"), "outer reply");
  ASSERT_TRUE(inner_done);
  EXPECT_EQ(inner, "inner reply");
}

}  // namespace
}  // namespace tazmel
