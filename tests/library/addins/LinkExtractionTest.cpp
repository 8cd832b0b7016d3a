#include <gtest/gtest.h>

#include "library/addins/LinkExtraction.h"

namespace marovelle {
namespace {

using Links = std::vector<QString>;

TEST(ExtractLinks, FindsEachLinkOnceWithoutSentencePunctuation) {
    const struct {
        const char* name;
        QString text;
        Links expected;
    } cases[] = {
        {"no links", QStringLiteral("nothing here, just www.example.com"), {}},
        {"closing parenthesis and full stop",
         QStringLiteral("(see https://a.example/x).  Or (https://b.example/y);"),
         {QStringLiteral("https://a.example/x"), QStringLiteral("https://b.example/y")}},
        {"a final parenthesis goes even when paired",
         QStringLiteral("https://w.example/wiki/Song_(Remix), next"), {QStringLiteral("https://w.example/wiki/Song_(Remix")}},
        {"inner parenthesis with more path", QStringLiteral("https://w.example/a_(b)/c."),
         {QStringLiteral("https://w.example/a_(b)/c")}},
        {"duplicate with and without full stop",
         QStringLiteral("http://x.example/1. and again http://x.example/1"), {QStringLiteral("http://x.example/1")}},
        {"quotes and angle brackets end a link",
         QStringLiteral("\"https://q.example/a\" 'https://q.example/b' <https://q.example/c>"),
         {QStringLiteral("https://q.example/a"), QStringLiteral("https://q.example/b"),
          QStringLiteral("https://q.example/c")}},
        {"upper-case scheme is not a link", QStringLiteral("HTTPS://x.example Https://y.example"), {}},
        {"order of first appearance across lines",
         QStringLiteral("https://b.example\nhttps://a.example\thttps://b.example"),
         {QStringLiteral("https://b.example"), QStringLiteral("https://a.example")}},
        {"scheme alone is no link", QStringLiteral("https:// space"), {}},
        {"non-ASCII path", QStringLiteral("https://x.example/Über…"), {QStringLiteral("https://x.example/Über…")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractLinks(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace marovelle
