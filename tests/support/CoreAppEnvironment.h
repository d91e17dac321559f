#pragma once
// One QCoreApplication for the whole test program, created on the main thread before the first
// test and deleted after the last. Include this header in every test file that needs one.

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

class CoreAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) m_app = std::make_unique<QCoreApplication>(s_argc, s_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    static inline int s_argc = 1;
    static inline char s_name[] = "unit_test";
    static inline char* s_argv[] = {s_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

inline ::testing::Environment* const coreAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);
