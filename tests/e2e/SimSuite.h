#pragma once
// A suite of tests sharing one simulator (`Suite` gives each suite its own), cleared before and
// after every test, with a command stack whose account service logs on as the supervisor.

#include "SimProcess.h"
#include "tests/support/CommandStack.h"

#include <gtest/gtest.h>
#include <memory>

template <typename Suite>
class SimSuite : public ::testing::Test, protected CommandStack {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<SimProcess>(false); }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(sim->control("clear"), "ok");
        service.Connection.OrvaURL = sim->url();
        service.Connection.OrvaUserName = QStringLiteral("supervisor");
        service.Connection.OrvaPassword = QStringLiteral("demo");
    }
    void TearDown() override { sim->control("clear"); }

    static inline std::unique_ptr<SimProcess> sim;
};
