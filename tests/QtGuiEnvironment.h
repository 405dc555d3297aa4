#pragma once
// The application object that fonts, layout and painting need in the
// GoogleTest programs of the rich-text layers (offscreen unless the caller
// chose a platform).

#include <QGuiApplication>

#include <gtest/gtest.h>

class TQtGuiEnvironment : public ::testing::Environment {
public:
    explicit TQtGuiEnvironment(const char* programName) : FName(programName) {}
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(FName), nullptr};
        if (!QGuiApplication::instance())
            FApp = new QGuiApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    const char* FName;
    QGuiApplication* FApp = nullptr;
};
