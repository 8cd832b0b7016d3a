#include <gtest/gtest.h>

#include "b2b/protocol/B2BInvitation.h"

namespace marovelle {
namespace {

const QString kSession = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

B2BInvitation sample(const QString& address = QStringLiteral("studio.local")) {
    QByteArray secret;
    for (int i = 0; i < 32; ++i)
        secret.append("\xfb\xef\xbf"[i % 3]);  // "+++/" in standard base64
    return {QUuid::fromString(kSession), secret, 51234, address};
}

TEST(B2BInvitationTest, LinkReadsBackToTheSameInvitation) {
    const B2BInvitation host = sample();
    const QString text = host.linkText();
    const QString fragment = text.section(u'#', 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("marovelle://b2b?v=4&session=") + kSession +
                                QStringLiteral("&address=studio.local&port=51234#")));
    EXPECT_EQ(fragment.size(), 43);
    EXPECT_TRUE(fragment.contains(u'-') && fragment.contains(u'_'));
    EXPECT_EQ(B2BInvitation::parse(text), host);
    EXPECT_EQ(B2BInvitation::parse(host.link().toString(QUrl::FullyEncoded)), host);

    const B2BInvitation zoned = sample(QStringLiteral("fe80::1%en0"));
    EXPECT_TRUE(zoned.linkText().contains(QStringLiteral("address=fe80::1%25en0&")));
    EXPECT_EQ(B2BInvitation::parse(zoned.linkText()), zoned);

    const B2BInvitation umlaut = sample(QStringLiteral("Büro-Mac.local"));
    EXPECT_EQ(B2BInvitation::parse(umlaut.linkText()), umlaut);
}

TEST(B2BInvitationTest, ParseIsStrict) {
    const QString good = sample().linkText();
    const QString secret = good.section(u'#', 1);
    const auto with = [&](const QString& from, const QString& to) { return QString(good).replace(from, to); };
    const auto withAddress = [&](const QString& address) {
        return with(QStringLiteral("address=studio.local"), QStringLiteral("address=") + address);
    };

    struct Case {
        QString text;
        std::optional<quint16> port;  // nothing: the link must fail
    };
    const std::vector<Case> cases = {
        {QStringLiteral("  ") + good + QStringLiteral(" \n"), 51234},
        {with(QStringLiteral("b2b?"), QStringLiteral("b2b/?")), {}},
        {with(QStringLiteral("b2b?"), QStringLiteral("B2B?")), {}},
        {with(QStringLiteral("marovelle:"), QStringLiteral("Marovelle:")), {}},
        {with(QStringLiteral("//b2b"), QStringLiteral("//me@b2b")), {}},
        {with(QStringLiteral("b2b?"), QStringLiteral("b2b:80?")), {}},
        {with(QStringLiteral("v=4"), QStringLiteral("v=3")), {}},
        {with(QStringLiteral("v=4"), QStringLiteral("v=5")), {}},
        {with(QStringLiteral("v=4"), QStringLiteral("v=04")), {}},
        {with(QStringLiteral("v=4&"), QString()), {}},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=0")), {}},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=65536")), {}},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=-80")), {}},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=80a")), {}},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=080")), 80},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=+80")), 80},
        {with(QStringLiteral("port=51234"), QStringLiteral("port=65535")), 65535},
        {with(QStringLiteral("#"), QStringLiteral("&session=") + kSession + QStringLiteral("#")), {}},
        {with(QStringLiteral("#"), QStringLiteral("&x=1#")), 51234},
        {with(kSession, kSession.toLower()), 51234},
        {with(kSession, kSession.left(35)), {}},
        {withAddress(QStringLiteral("host%20name.local")), {}},
        {withAddress(QStringLiteral("host_1")), {}},
        {withAddress(QStringLiteral("fe80::1%en0")), {}},  // a bare "%" is no escape
        {withAddress(QString()), {}},
        {withAddress(QString(255, u'a')), 51234},
        {withAddress(QString(256, u'a')), {}},
        {good + QStringLiteral("="), 51234},
        {with(QStringLiteral("#") + secret, QStringLiteral("#") + secret.left(42)), {}},  // 31 bytes
        {good + QStringLiteral("AAAA"), {}},                                             // 35 bytes
        {with(QStringLiteral("#") + secret, QStringLiteral("#")), {}},
        {good.section(u'#', 0, 0), {}},
        {QStringLiteral("marovelle://b2b#") + secret, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = B2BInvitation::parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.port.has_value()) << c.text.toStdString();
        if (parsed && c.port) {
            EXPECT_EQ(parsed->port, *c.port) << c.text.toStdString();
        }
    }
}

TEST(B2BInvitationTest, TextLengthCountsBeforeTrimming) {
    const QString good = sample().linkText();
    const QString padded = good + QString(2048 - good.size(), u' ');
    EXPECT_TRUE(B2BInvitation::parse(padded).has_value());
    EXPECT_FALSE(B2BInvitation::parse(padded + u' ').has_value());
}

}  // namespace
}  // namespace marovelle
