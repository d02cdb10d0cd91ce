// The help: its viewer, its document's links and contents, and the keys it lists.
#include "ui/Commands.h"
#include "ui/HelpViewer.h"
#include "ui/SequencerApp.h"

#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Reads the help document from the program's resources and checks it against itself and against
// the command table. HelpDocument() gives the HTML as one string, empty if the resource cannot be
// opened, so its users first check that they found something. The link test compares anchor names
// with link targets, and the key test looks up a table row for each entry of Commands(). The
// searches are for literal HTML, so the document's markup must keep the form written here.
QString HelpDocument() {
    QFile file(":/help/Vortiplex.html");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Help, ShowsOurHelpDocumentAndClosesWithTheProgram) {
    EnsureQtApplication();
    EXPECT_TRUE(ShowHelpContents());
    EXPECT_TRUE(IsHelpShowing());
    EXPECT_TRUE(ShowHelpContents()) << "a second time raises the same window";
    CloseHelp();
    EXPECT_FALSE(IsHelpShowing());
}

// The help's own links: every one leads to a place in the document, and every section is in the
// contents.
TEST(Help, EveryLinkInTheHelpFindsItsSectionAndEverySectionIsInTheContents) {
    const QString html = HelpDocument();
    ASSERT_FALSE(html.isEmpty());
    // Collects the first group of each match. A multiset keeps repeats, so count() can tell an
    // anchor named twice from one named once.
    auto captured = [&html](const char* pszPattern) {
        std::multiset<std::string> found;
        auto it = QRegularExpression(pszPattern).globalMatch(html);
        while (it.hasNext())
            found.insert(it.next().captured(1).toStdString());
        return found;
    };
    const std::multiset<std::string> targets = captured(R"re(<a name="([^"]+)")re");
    const std::multiset<std::string> links = captured(R"re(<a href="#([^"]+)")re");
    ASSERT_FALSE(targets.empty());
    // Going through a set reports a repeated name once, not once for each repeat.
    for (const std::string& target : std::set<std::string>(targets.begin(), targets.end()))
        EXPECT_EQ(targets.count(target), 1u) << "named twice: " << target;
    for (const std::string& link : links)
        EXPECT_EQ(targets.count(link), 1u) << "a link to no section: " << link;
    for (const std::string& target : targets)
        EXPECT_GE(links.count(target), 1u) << "a section missing from the contents: " << target;
}

// The help's table of keys names every command with the keys the window takes for it, as the
// context menu shows them.
TEST(Help, TheTableOfKeysListsEveryCommandWithItsKeys) {
    const QString html = HelpDocument();
    const qsizetype nTable = html.indexOf(QStringLiteral("<a name=\"allkeys\">"));
    ASSERT_GE(nTable, 0) << "the help has a table of every key";
    const QString table =
        html.mid(nTable, html.indexOf(QStringLiteral("</table>"), nTable) - nTable);
    for (const CommandInfo& info : Commands()) {
        // Takes out the menu's mnemonic mark and dots, so a name such as "&Open..." is looked up
        // as "Open".
        const QString name =
            QString::fromLatin1(info.pszName).remove(u'&').remove(QStringLiteral("..."));
        const qsizetype nRow =
            table.indexOf(QStringLiteral("<td>") + name + QStringLiteral("</td>"));
        ASSERT_GE(nRow, 0) << "no row for " << name.toStdString();
        // The row is cut at its own end, so keys listed for a later command cannot count for this
        // one.
        const QString row = table.mid(nRow, table.indexOf(QStringLiteral("</tr>"), nRow) - nRow);
        for (const char* pszKeys : {info.pszKeys, info.pszOtherKeys}) {
            if (!*pszKeys)
                continue;
            // Native text spells the keys as the platform does. The document is searched as raw
            // source, so the text is escaped below before it is compared.
            const QString keys =
                QKeySequence(QString::fromLatin1(pszKeys)).toString(QKeySequence::NativeText);
            EXPECT_TRUE(
                row.contains(QStringLiteral("<b>") + keys.toHtmlEscaped() + QStringLiteral("</b>")))
                << name.toStdString() << " lacks " << keys.toStdString();
        }
    }
    // These are looked up apart from the command table: z and m are the first and last loop keys,
    // 1 and 0 the first and last velocity digits.
    for (const char* pszKey : {"z", "m", "1", "0", "Tab", "Shift+F10", "Menu"})
        EXPECT_TRUE(table.contains(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(pszKey))))
            << pszKey;
}

} // namespace
