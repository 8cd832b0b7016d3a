// The main of every test program: Qt without a display, and HOME, the XDG folders and
// the data folder inside a fresh temporary folder, so no test touches the real ones.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/marovelle-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QString base = root.path();
    QDir(base).mkpath(QStringLiteral("data/Marovelle"));
    QDir(base).mkpath(QStringLiteral("config"));
    qputenv("MAROVELLE_TEST_ROOT", base.toUtf8());
    qputenv("HOME", base.toUtf8());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toUtf8());
    qputenv("MAROVELLE_DATA_DIR", (base + QStringLiteral("/data/Marovelle")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Texts are German unless a test asks for a language explicitly.
    qputenv("MAROVELLE_LANGUAGE", "de");

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationName(QStringLiteral("Marovelle"));

#if defined(__x86_64__)
    // Qt's start-up leaves the upper halves of the AVX registers dirty on this thread; every
    // later SSE maths call would then pay a transition penalty (sin, exp 10x slower).
    if (__builtin_cpu_supports("avx"))
        __asm__ volatile("vzeroupper");
#endif

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
