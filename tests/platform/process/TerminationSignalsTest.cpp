#include "platform/process/TerminationSignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace marovelle;

TEST(TerminationSignals, ArriveOnTheMainThreadInOrderAndLeaveTheDefaultBehind) {
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isActive());
        QSignalSpy received(&termination, &TerminationSignals::received);
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        std::raise(SIGINT);
        while (received.count() < 3 && received.wait(10000)) {
        }
        ASSERT_EQ(received.count(), 3);
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
        EXPECT_EQ(received.at(1).at(0).toInt(), SIGHUP);
        EXPECT_EQ(received.at(2).at(0).toInt(), SIGINT);
    }
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EQ(std::signal(number, SIG_DFL), SIG_DFL) << number;
}
