#include <gtest/gtest.h>

#include <cmath>

#include "b2b/protocol/B2BPointerMessage.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

using Point = B2BPointerMessage::Point;

Point point(double x, double y, const char* region = "deckA", const char* layout = "pro") {
    return {QString::fromLatin1(region), x, y, false, QString::fromLatin1(layout)};
}

TEST(B2BPointerMessageTest, PointValidity) {
    EXPECT_TRUE(point(1.0, 0.0).isValid());
    EXPECT_TRUE(point(0.5, 1.0, "waveB", "basic").isValid());
    for (const Point& p : {point(1.0000001, 0), point(0, -0.1), point(NAN, 0), point(0, INFINITY),
                           point(0, 0, "private"), point(0, 0, "deckA", "classic")})
        EXPECT_FALSE(p.isValid()) << p.region.toStdString() << ' ' << p.x << ' ' << p.y;
}

TEST(B2BPointerMessageTest, DecodingNeedsEveryPointMemberButNoPoint) {
    const auto hidden = decode<B2BPointerMessage>(test::json(R"({"epoch":"6f9619ff-8b86-d011-b42d-00c04fc964ff","sequence":3})"));
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->sequence, 3u);
    EXPECT_FALSE(hidden->point);
    EXPECT_EQ(test::jsonText(hidden->toJson()), R"({"epoch":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sequence":3})");

    EXPECT_FALSE(decode<B2BPointerMessage>(test::json(R"({"epoch":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sequence":1,
        "point":{"region":"mixer","x":0.5,"y":0.5,"layout":"pro"}})")).has_value());
    EXPECT_FALSE(decode<B2BPointerMessage>(test::json(R"({"epoch":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sequence":-1})")).has_value());

    B2BPointerMessage m{QUuid::createUuid(), 7, point(0.25, 0.75, "mixer")};
    m.point->click = true;
    EXPECT_EQ(decode<B2BPointerMessage>(m.toJson()), m);
}

TEST(B2BPointerMessageTest, LocationMapsIntoTheLocalFrameOutsidePrivate) {
    const std::map<QString, QRectF> frames{{QStringLiteral("deckA"), QRectF(100, 50, 200, 100)},
                                           {QStringLiteral("mixer"), QRectF(0, 0, 1, 40)},
                                           {QStringLiteral("private"), QRectF(250, 50, 50, 50)}};
    const QString pro = QStringLiteral("pro");
    EXPECT_EQ(point(0.25, 0.5).location(frames, pro), QPointF(150, 100));
    EXPECT_FALSE(point(0.25, 0.5).location(frames, QStringLiteral("basic")));  // other layout
    EXPECT_FALSE(point(0.9, 0.1).location(frames, pro));                       // inside "private"
    EXPECT_TRUE(point(0.9, 0.5).location(frames, pro));                        // private's lower edge is outside
    EXPECT_FALSE(point(0.5, 0.5, "mixer").location(frames, pro));              // frame too narrow
    EXPECT_FALSE(point(0.5, 0.5, "waveA").location(frames, pro));              // no frame
    EXPECT_FALSE(point(1.5, 0.5).location(frames, pro));                       // invalid point
}

}  // namespace
}  // namespace marovelle
