/*
 * Runs HttpClient against the servers from TestServers and checks what goes out, what comes back
 * and what is refused. Blocking calls go through send(), which hands back the reply. Background
 * calls go through start(), where the exchange ends inside a later poll() and the result reaches a
 * callback, the HttpTransfer handle or both. The /echo path sends the request back as text, and
 * echoed() picks single values out of it by key. The servers and the log history are shared
 * between tests, so a test that counts hits or reads the log first takes a starting count or
 * clears the history.
 */
#include "engine/net/HttpClient.h"

#include "NetTestSupport.h"
#include "TestServers.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

namespace {

// One request and the values the echo must report for it. Only the listed keys are compared, so a
// case names just what it is about.
struct SendCase {
    const char* name;
    HttpRequest request;
    std::vector<std::pair<std::string, std::string>> expected;  // echoed key → value
};

}  // namespace

TEST(HttpClient, SendsMethodHeadersCookiesAndBodiesAsGiven) {
    auto& s = TestServers::get();
    HttpRequest withAuth = HttpRequest::get(s.tlsUrl("/echo"));
    withAuth.setBearer("tok-1").addCookie("refreshToken", "r1");
    HttpRequest emptyBearer = HttpRequest::get(s.tlsUrl("/echo"));
    emptyBearer.setBearer("");
    // The form case covers the encoding by hand: the space becomes +, @ becomes %40, & becomes
    // %26, = becomes %3D, and ü goes out as its two UTF-8 bytes %C3%BC. An unescaped & would cut
    // the password short and start another field. The two "form" keys then check that the server
    // decodes the text back to the original.
    const SendCase cases[] = {
        {"GET with bearer and cookie", withAuth,
         {{"method", "GET"}, {"Authorization", "Bearer tok-1"}, {"Cookie", "refreshToken=r1"}, {"body", ""}}},
        {"bearer without a token", emptyBearer, {{"Authorization", "Bearer"}, {"Cookie", "(none)"}}},
        {"form POST",
         HttpRequest::postForm(s.tlsUrl("/echo"), {{"email", "a b@c.d"}, {"password", "p&w=1 ü"}}),
         {{"method", "POST"},
          {"Content-Type", "application/x-www-form-urlencoded"},
          {"body", "email=a+b%40c.d&password=p%26w%3D1+%C3%BC"},
          {"form email", "a b@c.d"},
          {"form password", "p&w=1 ü"}}},
        {"empty form POST", HttpRequest::postForm(s.tlsUrl("/echo"), {}),
         {{"method", "POST"}, {"Content-Type", "application/x-www-form-urlencoded"}, {"body", ""}}},
        {"JSON POST", HttpRequest::postJson(s.tlsUrl("/echo"), R"({"values":["Bolt ü"]})"),
         {{"method", "POST"}, {"Content-Type", "application/json; charset=utf-8"}, {"body", R"({"values":["Bolt ü"]})"}}},
    };
    // One client sends all cases in turn, so the order matters: the second case expects no cookie
    // right after the first one sent refreshToken=r1, which would fail if a cookie carried over
    // from one request to the next.
    HttpClient client(trustedSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse r = client.send(c.request);
        ASSERT_TRUE(r.ok()) << r.errorText;
        for (const auto& [key, value] : c.expected) EXPECT_EQ(echoed(r.body, key), value) << key;
    }
}

TEST(HttpClient, ReadsRepliesAsTheyCame) {
    auto& s = TestServers::get();
    HttpClient client(trustedSettings());

    HttpResponse cookies = client.send(HttpRequest::get(s.tlsUrl("/cookies")));
    ASSERT_TRUE(cookies.ok()) << cookies.errorText;
    // Repeated header lines stay separate and in the order they arrived. The lookup name is in
    // lower case here and in capitals for Content-Type below, because HTTP header names do not
    // depend on case.
    EXPECT_EQ(cookies.headerValues("set-cookie"),
              (std::vector<std::string>{"refreshToken=abc123; Path=/; HttpOnly; Secure", "session=xyz; Path=/"}));
    // cookie() gives the bare value without the attributes: "refreshToken=abc123; Path=/;
    // HttpOnly; Secure" yields "abc123". A name that was not set gives nullopt, which a caller can
    // tell apart from a cookie with an empty value.
    EXPECT_EQ(cookies.cookie("refreshToken"), "abc123");
    EXPECT_EQ(cookies.cookie("session"), "xyz");
    EXPECT_EQ(cookies.cookie("absent"), std::nullopt);
    EXPECT_EQ(cookies.header("CONTENT-TYPE"), "text/plain");

    // API calls never follow a redirect: the 302 itself is the reply.
    HttpResponse redirect = client.send(HttpRequest::get(s.tlsUrl("/redirect")));
    EXPECT_FALSE(redirect.transportError);
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("location"), "/echo");

    // An error status is a reply, not a transport failure.
    HttpResponse missing = client.send(HttpRequest::get(s.tlsUrl("/missing")));
    EXPECT_FALSE(missing.transportError);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.reason, "Not Found");
    // ok() is stricter than the absence of a transport error: this 404 has transportError false
    // and ok() false. Code that tests only transportError would take an error page for a good
    // reply.
    EXPECT_FALSE(missing.ok());
}

TEST(HttpClient, TrustsOnlyVerifiedPeersForTheirOwnName) {
    auto& s = TestServers::get();
    struct Case {
        const char* name;
        std::string caFile;
        bool systemStore;
        std::string url;
        bool reachable;
    };
    // The last row uses the CA file that fails for the usual server in the second row, but against
    // the server with the wrong host name. There the certificate chain is meant to verify, so that
    // the name check alone has to refuse the connection.
    const Case cases[] = {
        {"system store only", "", true, s.tlsUrl("/echo"), false},
        {"another CA file", s.otherCaFile(), true, s.tlsUrl("/echo"), false},
        {"own CA file with the system store", s.caFile(), true, s.tlsUrl("/echo"), true},
        {"own CA file alone", s.caFile(), false, s.tlsUrl("/echo"), true},
        {"trusted certificate for another host name", s.otherCaFile(), true, s.wrongHostUrl("/echo"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each row keeps the trust settings, and any connection already open
        // under them, from reaching the next row.
        HttpClient client;
        client.setCaFile(c.caFile);
        client.setUseSystemStore(c.systemStore);
        HttpResponse r = client.send(HttpRequest::get(c.url));
        EXPECT_EQ(r.ok(), c.reachable) << r.errorText;
        // A peer that fails verification shows up as a transport error with a reason and not as an
        // HTTP status, so ok() and transportError must be exact opposites in this table.
        EXPECT_EQ(r.transportError, !c.reachable);
        if (!c.reachable) {
            EXPECT_FALSE(r.errorText.empty());
        }
    }
}

TEST(HttpClient, RefusesWhatItMustNotSend) {
    auto& s = TestServers::get();
    HttpRequest injectedHeader = HttpRequest::get(s.tlsUrl("/echo"));
    // Sent as it stands, the line break would end X-Note after "a" and make "X-Evil: 1" a header
    // of its own. setHeader() returns normally, and the refusal comes only when the request is
    // sent or started.
    injectedHeader.setHeader("X-Note", "a\r\nX-Evil: 1");
    HttpRequest injectedCookie = HttpRequest::get(s.tlsUrl("/echo"));
    // A semicolon separates pairs in a Cookie header, so this one value would reach the server as
    // two cookies, refreshToken=a and admin=1.
    injectedCookie.addCookie("refreshToken", "a; admin=1");
    struct Case {
        const char* name;
        HttpRequest request;
        const char* text;
    };
    const Case cases[] = {
        {"http", HttpRequest::get(s.plainUrl("/echo")), "https"},
        {"http form post", HttpRequest::postForm(s.plainUrl("/echo"), {{"password", "x"}}), "https"},
        {"file", HttpRequest::get("file:///etc/hostname"), "https"},
        {"ftp", HttpRequest::get("ftp://127.0.0.1/x"), "https"},
        {"relative path", HttpRequest::get("bundles/12"), "https"},
        {"line break in a header", injectedHeader, "header"},
        {"separator in a cookie", injectedCookie, "cookie"},
    };
    // The plain server may have been hit by earlier tests, so the count is compared with this
    // starting value and not with zero. An unchanged count at the end proves that the http cases
    // were stopped before any request reached that server, which an error text alone would not
    // show.
    int hitsBefore = s.plainHits();
    HttpClient client(trustedSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse r = client.send(c.request);
        EXPECT_TRUE(r.transportError);
        EXPECT_NE(r.errorText.find(c.text), std::string::npos) << r.errorText;

        bool called = false;
        // The same request goes through the background path, which has to refuse it too. start()
        // still returns a handle and must not run the callback itself, so a caller can finish
        // setting up its state before the result arrives.
        engine::HttpTransfer t = client.start(c.request, [&](const HttpResponse& br) {
            called = true;
            EXPECT_TRUE(br.transportError);
        });
        EXPECT_FALSE(t.done()) << "completes inside poll(), like any other exchange";
        // One poll() is enough here, since a refused request has no network traffic to wait for.
        client.poll();
        EXPECT_TRUE(called);
        EXPECT_TRUE(t.done());
    }
    EXPECT_EQ(s.plainHits(), hitsBefore);
}

TEST(HttpClient, NetworkFailuresAreTransportErrors) {
    auto& s = TestServers::get();
    HttpClient client(trustedSettings());
    HttpResponse refused = client.send(HttpRequest::get("https://127.0.0.1:" + std::to_string(closedPort()) + "/echo"));
    EXPECT_TRUE(refused.transportError);
    // Status 0 means that no HTTP reply was received, so a caller must look at transportError
    // before reading anything into the status.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.errorText.empty());

    // /slow answers after 5 s; a 300 ms limit must end both kinds of exchange well before.
    client.setTimeout(300ms);
    // The clock starts before the first of the two exchanges and is read after the second. Two
    // limits of 300 ms make about 0.6 s, well under the 4 s bound, while waiting for even one real
    // answer would take 5 s and break it.
    auto begin = std::chrono::steady_clock::now();
    HttpResponse late = client.send(HttpRequest::get(s.tlsUrl("/slow")));
    EXPECT_TRUE(late.transportError);
    EXPECT_NE(late.errorText.find("timed out"), std::string::npos) << late.errorText;

    // Started without a callback: the result is read from the handle once done() is true.
    engine::HttpTransfer t = client.start(HttpRequest::get(s.tlsUrl("/slow")));
    ASSERT_TRUE(pollUntil([&] { client.poll(); }, [&] { return t.done(); }));
    EXPECT_TRUE(t.response().transportError);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s);
}

TEST(HttpClient, BackgroundExchangeMovesOnlyInPollAndCallsBackOnThePollingThread) {
    auto& s = TestServers::get();
    HttpClient client(trustedSettings());
    int calls = 0;
    std::thread::id callbackThread;
    HttpResponse seen;
    HttpRequest req = HttpRequest::postForm(s.tlsUrl("/echo"), {{"email", "a@b.c"}});
    req.addCookie("refreshToken", "r2");
    engine::HttpTransfer t = client.start(req, [&](const HttpResponse& r) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        seen = r;
    });
    ASSERT_TRUE(t.valid());
    // The pause is long enough for a local exchange to finish if some other thread were driving
    // it. Nothing may have happened afterwards, which lets callers rely on callbacks running only
    // while they are inside poll().
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(t.done());
    EXPECT_EQ(client.activeCount(), 1u);

    ASSERT_TRUE(pollUntil([&] { client.poll(); }, [&] { return t.done(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(seen.ok()) << seen.errorText;
    EXPECT_EQ(echoed(seen.body, "form email"), "a@b.c");
    EXPECT_EQ(echoed(seen.body, "Cookie"), "refreshToken=r2");
    // The handle keeps its own access to the reply after the callback has run, so both ways of
    // reading the result agree.
    EXPECT_EQ(t.response().body, seen.body);
    EXPECT_EQ(client.activeCount(), 0u);
    client.poll();
    EXPECT_EQ(calls, 1) << "a callback runs once";

    // Fire and forget: no handle kept, the reply still arrives in a later poll().
    bool forgotten = false;
    client.start(HttpRequest::postForm(s.tlsUrl("/echo"), {{"a", "1"}}), [&](const HttpResponse& r) { forgotten = r.ok(); });
    // With no handle to ask, activeCount() falling to 0 is the sign that the exchange has ended.
    ASSERT_TRUE(pollUntil([&] { client.poll(); }, [&] { return client.activeCount() == 0; }));
    EXPECT_TRUE(forgotten);

    // A cancelled exchange never calls back; a callback may start the next exchange.
    bool cancelledCalled = false;
    engine::HttpTransfer c = client.start(HttpRequest::get(s.tlsUrl("/echo")), [&](const HttpResponse&) { cancelledCalled = true; });
    c.cancel();
    bool chainedDone = false;
    // The inner start() runs while poll() is still delivering the outer reply, so the client must
    // cope with its set of exchanges growing at that moment. The flag captured by reference has to
    // outlive both callbacks, which is why it is declared outside them.
    client.start(HttpRequest::get(s.tlsUrl("/echo")), [&](const HttpResponse&) {
        client.start(HttpRequest::get(s.tlsUrl("/echo")), [&](const HttpResponse& r) { chainedDone = r.ok(); });
    });
    ASSERT_TRUE(pollUntil([&] { client.poll(); }, [&] { return chainedDone; }));
    EXPECT_FALSE(cancelledCalled);
    EXPECT_EQ(client.activeCount(), 0u);

    // A client closed mid-exchange ends it as a transport error and calls nobody back.
    bool orphanCalled = false;
    // Declared outside the block so that the handle outlives its client. It must still answer
    // done() and response() after the client is gone.
    engine::HttpTransfer orphan;
    {
        HttpClient shortLived(trustedSettings());
        orphan = shortLived.start(HttpRequest::get(s.tlsUrl("/slow")), [&](const HttpResponse&) { orphanCalled = true; });
        // One poll() gets the exchange under way. The server answers /slow only after 5 s, so the
        // client is destroyed while the reply is still outstanding.
        shortLived.poll();
    }
    EXPECT_TRUE(orphan.done());
    EXPECT_TRUE(orphan.response().transportError);
    EXPECT_FALSE(orphanCalled);
}

TEST(HttpClient, LogsMethodPathAndStatusButNoSecret) {
    auto& s = TestServers::get();
    // Lines left by earlier tests could satisfy the contains() checks or trip the search for
    // "secret", so the history starts empty.
    engine::Log::clearHistory();
    HttpClient client(trustedSettings());
    // The query, the form body, the bearer token and the cookie each carry the word "secret", so
    // one search per log line covers all four places.
    HttpRequest req = HttpRequest::postForm(s.tlsUrl("/echo?k=secret-query"), {{"password", "secret-pass"}});
    req.setBearer("secret-bearer").addCookie("refreshToken", "secret-cookie");
    ASSERT_TRUE(client.send(req).ok());
    // The reply is ignored on purpose: this call is made for its log line, since a failed request
    // must leave out the query just as a successful one does.
    client.send(HttpRequest::get(s.plainUrl("/echo?k=secret-query")));
    EXPECT_TRUE(engine::Log::contains("[HttpClient] POST /echo 200"));
    EXPECT_TRUE(engine::Log::contains("[HttpClient] GET /echo failed: Refused"));
    for (const auto& line : engine::Log::history()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

// An API reply larger than its limit is a failed exchange with the reason, whether it
// announced its length or not; within the limit it arrives whole.
TEST(HttpClient, RepliesOverTheSizeLimitAreRefused) {
    auto& s = TestServers::get();
    engine::HttpSettings settings = trustedSettings();
    settings.maxReplyBytes = 1 << 20;
    HttpClient client(settings);
    HttpResponse endless = client.send(HttpRequest::get(s.tlsUrl("/endless")));
    EXPECT_TRUE(endless.transportError);
    EXPECT_TRUE(endless.body.empty());
    EXPECT_NE(endless.errorText.find("larger than the 1 MiB"), std::string::npos) << endless.errorText;

    // The echo returns the body it was sent, so 2 MiB out means a reply of more than 2 MiB against
    // the limit of 1 MiB. The limit applies to the reply, and the large request itself is allowed.
    HttpRequest big = HttpRequest::postJson(s.tlsUrl("/echo"), std::string(2 << 20, 'x'));
    HttpResponse refused = client.send(big);
    EXPECT_TRUE(refused.transportError);
    EXPECT_NE(refused.errorText.find("larger than the 1 MiB"), std::string::npos) << refused.errorText;

    HttpRequest fits = HttpRequest::postJson(s.tlsUrl("/echo"), std::string(512 << 10, 'x'));
    HttpResponse whole = client.send(fits);
    EXPECT_TRUE(whole.ok()) << whole.errorText;
    // The reply is longer than the 512 KiB that were sent because the echo also reports the method
    // and headers.
    EXPECT_GT(whole.body.size(), 512u << 10);
}

// A reply's header lines past the caps end the exchange with that reason, for an API call and a
// download alike (a 200 KB ETag read as "Out of memory" before); lines within them pass.
TEST(HttpClient, HeaderLinesOverTheCapsAreRefusedWithTheReason) {
    auto& s = TestServers::get();
    HttpClient client(trustedSettings());
    struct Case {
        const char* query;
        bool refused;
    };
    // The first three rows test the cap for one line, 8 KiB or 8192 bytes: 7000 fits, 9000 does
    // not. The last two keep each line at 4000 and test the total of 64 KiB, or 65536 bytes: 15
    // lines make 60000 and pass, 20 make 80000 and are refused although no single line is too
    // long.
    for (const Case& c : {Case{"bytes=7000", false}, Case{"bytes=9000", true}, Case{"bytes=200000", true},
                          Case{"bytes=4000&count=15", false}, Case{"bytes=4000&count=20", true}}) {
        SCOPED_TRACE(c.query);
        const std::string url = s.tlsUrl(std::string("/long-headers?") + c.query);
        HttpResponse reply = client.send(HttpRequest::get(url));
        // The download belongs to the client, so client.poll() in the loop below moves it along.
        // The API call before it has already finished inside send().
        auto download = client.download(url);
        while (!download->done()) {
            client.poll();
            std::this_thread::sleep_for(1ms);
        }
        if (!c.refused) {
            EXPECT_TRUE(reply.ok()) << reply.errorText;
            EXPECT_EQ(reply.body, "ok");
            EXPECT_TRUE(download->succeeded()) << download->errorText();
            continue;
        }
        EXPECT_TRUE(reply.transportError);
        EXPECT_NE(reply.errorText.find("header lines are larger than this app takes (8 KiB a line, 64 KiB in all)"),
                  std::string::npos)
            << reply.errorText;
        EXPECT_FALSE(download->succeeded());
        EXPECT_NE(download->errorText().find("header lines are larger"), std::string::npos) << download->errorText();
        download->release();
    }
}

// An API call's own cap stands in for the client's.
TEST(HttpClient, ACallsOwnReplyCapStandsInForTheClients) {
    auto& s = TestServers::get();
    engine::HttpSettings settings = trustedSettings();
    settings.maxReplyBytes = 1 << 20;
    HttpClient client(settings);
    HttpRequest larger = HttpRequest::postJson(s.tlsUrl("/echo"), std::string(2 << 20, 'x'));
    // Raises the cap for this one request: the echo of 2 MiB is over the client's 1 MiB but under
    // 4 MiB, so it arrives.
    larger.maxReplyBytes = 4 << 20;
    EXPECT_TRUE(client.send(larger).ok());
    HttpRequest smaller = HttpRequest::postJson(s.tlsUrl("/echo"), std::string(64 << 10, 'x'));
    // The override also works downwards: a reply of just over 64 KiB would pass the client's 1
    // MiB, but not this 32 KiB. The error text names the cap that was applied.
    smaller.maxReplyBytes = 32 << 10;
    HttpResponse refused = client.send(smaller);
    EXPECT_TRUE(refused.transportError);
    EXPECT_NE(refused.errorText.find("larger than the 32 KiB"), std::string::npos) << refused.errorText;
}
