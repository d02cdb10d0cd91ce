// The application's per-user profile: integers by section and value name, kept in a sandbox so
// no test touches a user's settings.
#include "platform/windowing/WinApp.h"
#include "support/ProfileSandbox.h"

#include <QFile>
#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kCompany = "Tolvenmarck";

TEST(Profile, TheTitleComesFromTheStringTableAndTheAppIsFound) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CWinApp app;
        EXPECT_EQ(app.AppName(), "Vortiplex");
        EXPECT_EQ(AfxGetApp(), &app);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(Profile, ValuesWrittenAreReadBackInALaterRunAndMissingOnesGiveTheDefault) {
    CProfileSandbox sandbox;
    {
        CWinApp app;
        app.SetRegistryKey(kCompany);
        EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 120);
        EXPECT_TRUE(app.WriteProfileInt("Settings", "Tempo", 97));
        EXPECT_TRUE(app.WriteProfileInt("One-shot information", "1", -5));
        EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 97);
    }
    // The next run: a new application object over the same profile.
    CWinApp app;
    app.SetRegistryKey(kCompany);
    EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 97);
    EXPECT_EQ(app.GetProfileInt("One-shot information", "1", 0), -5);
    // Same value name, other section: another value.
    EXPECT_EQ(app.GetProfileInt("MIDI", "Tempo", 3), 3);
}

TEST(Profile, TheProfileLivesUnderTheCompanyAndTitleInsideTheSandbox) {
    CProfileSandbox sandbox;
    CWinApp app;
    app.SetRegistryKey(kCompany);
    const std::string strFile = app.ProfileFileName();
    EXPECT_EQ(strFile, sandbox.Directory() + "/Tolvenmarck/Vortiplex.conf");
    ASSERT_TRUE(app.WriteProfileInt("One-shot information", "1", 1));

    // Written through at once, readable by anyone who opens the file.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(strFile)));
    QSettings file(QString::fromStdString(strFile), QSettings::IniFormat);
    EXPECT_EQ(file.value("One-shot information/1").toInt(), 1);
}

TEST(Profile, AValueThatIsNoNumberGivesTheDefault) {
    CProfileSandbox sandbox;
    CWinApp app;
    app.SetRegistryKey(kCompany);
    {
        QSettings file(QString::fromStdString(app.ProfileFileName()), QSettings::IniFormat);
        file.setValue("Settings/Tempo", "fast");
        file.setValue("Settings/Program", "");
        file.setValue("Settings/Echo", " 1 ");
    }
    EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 120);
    EXPECT_EQ(app.GetProfileInt("Settings", "Program", 7), 7);
    EXPECT_EQ(app.GetProfileInt("Settings", "Echo", 0), 1);
}

TEST(Profile, SandboxesNestAndEachStartsEmpty) {
    CProfileSandbox outer;
    CWinApp app;
    app.SetRegistryKey(kCompany);
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Tempo", 200));
    {
        CProfileSandbox inner;
        EXPECT_NE(inner.Directory(), outer.Directory());
        EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 120);
        ASSERT_TRUE(app.WriteProfileInt("Settings", "Tempo", 60));
    }
    EXPECT_EQ(app.GetProfileInt("Settings", "Tempo", 120), 200);
}

TEST(Profile, WithoutASandboxTheProfileIsTheUsersOwn) {
    // Only the name is looked at; nothing is read or written here.
    CWinApp app;
    app.SetRegistryKey(kCompany);
    const QString file = QString::fromStdString(app.ProfileFileName());
    EXPECT_TRUE(file.endsWith("/Tolvenmarck/Vortiplex.conf")) << file.toStdString();
}

} // namespace
