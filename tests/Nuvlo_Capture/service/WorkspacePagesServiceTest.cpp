// The pages of the local service's web host that the program sends its user to: the download
// page of the update check, a post's page (the link of a capture's notification and reply), a
// group's page (the AI window's "Go to ...") and the sign-in window's terms and privacy pages. They answer with HTML a browser shows, and what users wrote
// arrives there as text, never as markup.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

#include "Platform/Network/TrustedAuthorities.h"
#include "e2e/BrowserPlayer.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

namespace support = nuvlo::testing;

QUrl webPage(const QString& path) { return QUrl(QString::fromStdString(support::serviceURL("web")) + path); }

// A post Alice writes in the team's General group through the service's API; its ID.
QString postAsAlice(const QJsonArray& blocks) {
    const QString token = support::control("token", QJsonObject{{"email", "alice@nuvlo.test"}}).toObject()["token"].toString();
    QNetworkRequest request(QUrl(QString::fromStdString(support::serviceURL("api")) +
                                 "/f2b/v1/workspaces/w-team/groups/g-general/nuvlos?apiVersion=2&version=" +
                                 QString::number(QDateTime::currentMSecsSinceEpoch())));
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("nuvlo-api-version", "2");
    request.setRawHeader("nuvlo-trace-id", QUuid::createUuid().toString(QUuid::Id128).toUtf8());
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(QJsonObject{{"authorMemberId", "m-alice"}, {"blocks", blocks}, {"mentionedMemberIds", QJsonArray{}},
                                                                        {"referNuvloIds", QJsonArray{}}, {"medias", QJsonArray{}}, {"files", QJsonArray{}}})
                                                               .toJson()));
    EXPECT_TRUE(support::waitUntil([&] { return reply->isFinished(); }));
    const QJsonObject created = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << QJsonDocument(created).toJson().toStdString();
    return created["nuvloId"].toString();
}

QJsonObject textBlock(const QString& text) {
    return {{"id", "t"}, {"type", "rich_texts"}, {"indent", 0}, {"elements", QJsonArray{QJsonObject{{"id", "e"}, {"type", "text"}, {"text", text}}}}};
}

QJsonObject imageBlock(const QString& url) {
    return {{"id", "i"}, {"type", "image"}, {"indent", 0}, {"userDefinedValue", QJsonObject{{"url", url}, {"width", 10}, {"height", 10}}}};
}

class WorkspacePages : public ::testing::Test {
protected:
    void SetUp() override { support::resetService(); }

    // The page's HTML, after checking that it is one.
    QString html(const QString& path, int status = 200) {
        const auto answer = browser.get(webPage(path));
        EXPECT_EQ(answer.status, status) << path.toStdString();
        EXPECT_TRUE(answer.contentType.startsWith("text/html")) << path.toStdString() << ": " << answer.contentType.toStdString();
        return QString::fromUtf8(answer.body);
    }

    nuvlo::e2e::BrowserPlayer browser;
};

TEST_F(WorkspacePages, EveryLinkTheProgramOpensLandsOnAPage) {
    EXPECT_TRUE(html("/download").contains("<h1>Nuvlo Capture for Linux</h1>"));
    // The sign-in window's consent links.
    EXPECT_TRUE(html("/terms").contains("<h1>Terms of service</h1>"));
    EXPECT_TRUE(html("/privacy").contains("<h1>Privacy Policy</h1>"));

    const QString seeded = html("/w-team/n-welcome");
    EXPECT_TRUE(seeded.contains("<h1>Welcome to the team workspace</h1>"));
    EXPECT_TRUE(seeded.contains("by Alice in General of Nuvlo Team"));
    EXPECT_TRUE(seeded.contains(R"(<a href="/workspace/w-team/view/g-general">)"));

    // The group's page as "Go to Memories" opens it, newest post first.
    const QString group = html("/workspace/w-team/view/g-general?v=masonry");
    EXPECT_TRUE(group.contains("<h1>General</h1>"));
    const auto plan = group.indexOf(R"(<a href="/w-team/n-plan">Plan for the week</a>)");
    const auto welcome = group.indexOf(R"(<a href="/w-team/n-welcome">Welcome to the team workspace</a>)");
    EXPECT_GE(plan, 0);
    EXPECT_GT(welcome, plan);

    // What is not there says so, as a page.
    struct Missing {
        const char* path;
    };
    for (const Missing& missing : {Missing{"/w-team/n-none"}, Missing{"/w-bob/n-welcome"}, Missing{"/workspace/w-team/view/g-none"},
                                   Missing{"/workspace/w-bob/view/g-general"}}) {
        EXPECT_TRUE(html(missing.path, 404).contains("<h1>Not found</h1>")) << missing.path;
    }
}

TEST_F(WorkspacePages, WhatUsersWroteIsShownAsTextAndOnlyHttpsPicturesAreShown) {
    const QString hostile = R"(<img src=x onerror=alert(1)> & "quoted" 'single' </p><script>alert(2)</script>)";
    const QString id = postAsAlice({textBlock(hostile), imageBlock("javascript:alert(3)"),
                                    imageBlock(R"(https://127.0.0.1/a.png?x="><script>alert(4)</script>)")});
    ASSERT_FALSE(id.isEmpty());

    const QString post = html("/w-team/" + id);
    EXPECT_FALSE(post.contains("<script")) << post.toStdString();
    EXPECT_FALSE(post.contains("<img src=x")) << post.toStdString();
    EXPECT_FALSE(post.contains("javascript:")) << post.toStdString();
    EXPECT_TRUE(post.contains("&lt;img src=x onerror=alert(1)&gt; &amp; &quot;quoted&quot; &#39;single&#39; &lt;/p&gt;"
                              "&lt;script&gt;alert(2)&lt;/script&gt;"))
        << post.toStdString();
    // The https picture stays, its address kept inside the attribute.
    EXPECT_EQ(post.count("<img "), 1) << post.toStdString();
    EXPECT_TRUE(post.contains(R"(<img src="https://127.0.0.1/a.png?x=%22%3E%3Cscript%3Ealert(4)%3C/script%3E")")) << post.toStdString();

    // The group's list shows the title as text too.
    const QString group = html("/workspace/w-team/view/g-general");
    EXPECT_FALSE(group.contains("<script")) << group.toStdString();
    EXPECT_TRUE(group.contains(QStringLiteral(R"(<a href="/w-team/%1">&lt;img src=x)").arg(id))) << group.toStdString();
}

}  // namespace
