// brindle-wizard: the export dialog over a records database, or pictures of its pages.
#include "db/RecordsReport.h"
#include "platform/CommandLine.h"
#include "platform/ExitStatus.h"
#include "platform/I18n.h"
#include "gui/QtUi.h"
#include "gui/WizardProgram.h"

#include <CLI/CLI.hpp>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    using namespace brindle;
    gui::WizardCommand command;
    std::string database, screenshots;
    platform::bindCommandLineTranslations(argc, argv);
    CLI::App options{platform::tr("brindle-wizard: the export wizard over a records database")};
    // Qt's own options (-platform, -style ...) pass on to Qt.
    options.allow_extras();
    options.add_option("--database", database, platform::tr("The records database: an SQLite file or a PostgreSQL URI (postgresql://...)"))->required()->check(CLI::Validator(db::recordsDatabaseProblem, platform::tr("FILE|URI")));
    options.add_option("--report-sql", command.reportSql,
                       platform::tr("The report: a query giving Taxon_Occurrence_Key, or Occurrence_Key and Type "
                       "(default: every taxon occurrence)"));
    options.add_option("--screenshots", screenshots,
                       platform::tr("Draw the four pages as page1.png ... page4.png into this folder and exit (needs no display)"));
    platform::translateParser(options);
    try {
        options.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return platform::reportParseError(options, error);
    }
    command.database = database;
    command.screenshots = screenshots;

    const bool pictures = !command.screenshots.empty();
    if (pictures && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Qt takes the whole locale from the environment; numbers keep the "C"
    // locale, which the export's own number formatting relies on.
    std::setlocale(LC_NUMERIC, "C");
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // Pictures are taken without a person: messages go to stderr and nothing waits.
    const gui::ModalRunner unattended = [](QDialog& dialog) {
        if (const auto* box = qobject_cast<QMessageBox*>(&dialog)) std::cerr << box->text().toStdString() << '\n';
    };
    gui::QtUi ui(pictures ? unattended : gui::ModalRunner(gui::execModal));
    try {
        return gui::runWizardCommand(command, ui);
    } catch (const std::exception& error) {
        std::cerr << platform::tr("Error: ") << error.what() << '\n';
        return platform::kFailed;
    }
}
