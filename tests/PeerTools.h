#pragma once
// Tests that compare with a peer program (the word processor, the PDF tools,
// a virtual X server) need it installed; scripts/deps.sh installs them all. A
// missing one fails the test, so that a machine without it cannot pass
// quietly; only with QUORVAT_ALLOW_MISSING_TOOLS=1 is the test skipped.

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The programs among `tools` not found on the PATH, joined by ", ".
inline QString MissingPeerTools(std::initializer_list<const char*> tools)
{
    QStringList missing;
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    return missing.join(QStringLiteral(", "));
}

inline bool MissingToolsAllowed()
{
    const char* allow = std::getenv("QUORVAT_ALLOW_MISSING_TOOLS");
    return allow && std::strcmp(allow, "1") == 0;
}

inline std::string MissingToolsMessage(const QString& missing)
{
    return missing.toStdString() + " not installed (scripts/deps.sh installs the peer programs; "
                                   "QUORVAT_ALLOW_MISSING_TOOLS=1 skips this test instead)";
}

// At the start of a GoogleTest test: fails it, or skips it where allowed,
// when one of the programs is missing.
#define QUORVAT_GTEST_NEEDS_TOOLS(...)                                                             \
    do {                                                                                           \
        QString missing_ = MissingPeerTools({__VA_ARGS__});                                        \
        if (!missing_.isEmpty()) {                                                                 \
            if (MissingToolsAllowed())                                                             \
                GTEST_SKIP() << MissingToolsMessage(missing_);                                     \
            FAIL() << MissingToolsMessage(missing_);                                               \
        }                                                                                          \
    } while (0)

// The same at the start of a QtTest test function.
#define QUORVAT_QTEST_NEEDS_TOOLS(...)                                                             \
    do {                                                                                           \
        QString missing_ = MissingPeerTools({__VA_ARGS__});                                        \
        if (!missing_.isEmpty()) {                                                                 \
            if (MissingToolsAllowed())                                                             \
                QSKIP(MissingToolsMessage(missing_).c_str());                                      \
            QFAIL(MissingToolsMessage(missing_).c_str());                                          \
        }                                                                                          \
    } while (0)
