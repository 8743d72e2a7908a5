#include "online/browser_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <utility>

#include "platform/registry.h"
#include "support/http_server.h"
#include "support/loop_dispatcher.h"
#include "support/scoped_env.h"
#include "temp_dir.h"

namespace tazmel {
namespace {

using namespace std::chrono_literals;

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

class BrowserPageFetcherTest : public BrowserProxyTest {
 protected:
  // The reply for an address, once the loop has brought it back.
  PageReply FetchUrl(const std::string& url) {
    std::optional<PageReply> reply;
    fetcher_.Fetch(url, [&](PageReply r) { reply = std::move(r); });
    EXPECT_FALSE(reply) << "the reply must come later, not inside Fetch";
    EXPECT_TRUE(dispatcher_.RunUntil([&] { return reply.has_value(); }, 20s));
    return reply.value_or(PageReply{});
  }
  PageReply Fetch(std::string_view path) { return FetchUrl(server_.Url(path)); }

  test::LoopDispatcher dispatcher_;
  test::TestHttpServer server_;
  BrowserPageFetcher fetcher_{dispatcher_, registry_};
};

// A reply comes back with its type; failures and replies cut off at the
// size limit say so.
TEST_F(BrowserPageFetcherTest, RepliesWithTextOrWhyNot) {
  server_.Serve("/page", {200, "text/html; charset=gbk", "<html>page</html>"});
  server_.Serve("/huge", {200, "text/html", std::string(512 * 1024 + 1, 'h')});
  server_.ServeHandler("/stream", [](test::TestHttpConnection& connection) {
    if (!connection.WriteHead(200, {{"Content-Type", "audio/mpeg"}})) return;
    const std::string block(4096, 's');
    while (connection.Write(block)) {
    }
  });
  const PageReply page = Fetch("/page");
  EXPECT_EQ(page.status, PageReply::Status::kOk);
  EXPECT_EQ(page.body, "<html>page</html>");
  EXPECT_EQ(page.content_type, "text/html; charset=gbk");
  EXPECT_EQ(Fetch("/missing").status, PageReply::Status::kUnreachable);
  EXPECT_EQ(Fetch("/huge").status, PageReply::Status::kTooLong);
  EXPECT_EQ(Fetch("/stream").status, PageReply::Status::kTooLong);
  EXPECT_EQ(FetchUrl("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/").status,
            PageReply::Status::kUnreachable);
}

// The enabled browser proxy carries the request.
TEST_F(BrowserPageFetcherTest, UsesBrowserProxy) {
  ASSERT_TRUE(registry_.WriteInteger(kInternetSettingsKey, "ProxyEnable", 1));
  ASSERT_TRUE(
      registry_.WriteString(kInternetSettingsKey, "ProxyServer", "127.0.0.1:" + std::to_string(server_.Port())));
  server_.Serve("http://station.invalid/live", {200, "text/plain", "via proxy"});
  EXPECT_EQ(FetchUrl("http://station.invalid/live").body, "via proxy");
  EXPECT_EQ(server_.RequestTargets(), std::vector<std::string>{"http://station.invalid/live"});
}

// Cancelling cuts a held-back transfer short; it still reports, as a
// failure, long before the server would have answered.
TEST_F(BrowserPageFetcherTest, CancelledTransferReportsAFailure) {
  std::atomic<bool> release{false};
  server_.ServeHandler("/held", [&](test::TestHttpConnection& connection) {
    if (!AwaitFlag(connection, release)) return;
    connection.WriteHead(200, {{"Content-Type", "text/plain"}, {"Content-Length", "4"}});
    connection.Write("late");
  });
  std::optional<PageReply> reply;
  fetcher_.Fetch(server_.Url("/held"), [&](PageReply r) { reply = std::move(r); });
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return server_.RequestCount("/held") == 1; }, 10s));
  fetcher_.CancelAll();
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return reply.has_value(); }, 9s));
  EXPECT_EQ(reply->status, PageReply::Status::kUnreachable);
  EXPECT_FALSE(release);
  release = true;
}

// A fetcher that goes away with a transfer under way stops it; the reply it
// may already have posted reaches nobody.
TEST_F(BrowserPageFetcherTest, GoingAwayDropsTheReply) {
  std::atomic<bool> release{false};
  server_.ServeHandler("/held", [&](test::TestHttpConnection& connection) {
    if (!AwaitFlag(connection, release)) return;
    connection.WriteHead(200, {{"Content-Type", "text/plain"}, {"Content-Length", "4"}});
    connection.Write("late");
  });
  bool called = false;
  {
    BrowserPageFetcher fetcher(dispatcher_, registry_);
    fetcher.Fetch(server_.Url("/held"), [&](PageReply) { called = true; });
    ASSERT_TRUE(dispatcher_.RunUntil([&] { return server_.RequestCount("/held") == 1; }, 10s));
  }
  release = true;
  dispatcher_.RunFor(100ms);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tazmel
