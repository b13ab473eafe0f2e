// brindle-host: the stand-in records host over a records database, or a picture of its report window.
#include "db/RecordsReport.h"
#include "platform/CommandLine.h"
#include "platform/ExitStatus.h"
#include "platform/I18n.h"
#include "host/HostProgram.h"

#include <CLI/CLI.hpp>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    using namespace brindle;
    host::HostCommand command;
    std::string database, screenshot;
    platform::bindCommandLineTranslations(argc, argv);
    CLI::App options{platform::tr("brindle-host: a records host for the Brindle add-in over a records database")};
    // Qt's own options (-platform, -style ...) pass on to Qt.
    options.allow_extras();
    options.add_option("--database", database, platform::tr("The records database: an SQLite file or a PostgreSQL URI (postgresql://...)"))->required()->check(CLI::Validator(db::recordsDatabaseProblem, platform::tr("FILE|URI")));
    options.add_option("--report-sql", command.reportSql,
                       platform::tr("The report: a query giving Taxon_Occurrence_Key, or Occurrence_Key and Type "
                       "(default: every taxon occurrence)"));
    options.add_option("--screenshot", screenshot,
                       platform::tr("Draw the report window with the add-ins' buttons into this PNG file and exit "
                       "(needs no display)"));
    platform::translateParser(options);
    try {
        options.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return platform::reportParseError(options, error);
    }
    command.database = database;
    command.screenshot = screenshot;

    const bool picture = !command.screenshot.empty();
    if (picture && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Qt takes the whole locale from the environment; numbers keep the "C"
    // locale, which the export's own number formatting relies on.
    std::setlocale(LC_NUMERIC, "C");
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // A picture is taken without a person: messages go to stderr and nothing waits.
    const host::MessageRunner unattended = [](QMessageBox& box) { std::cerr << box.text().toStdString() << '\n'; };
    try {
        return host::runHost(command, picture ? unattended : host::MessageRunner(host::execMessage));
    } catch (const std::exception& error) {
        std::cerr << platform::tr("Error: ") << error.what() << '\n';
        return platform::kFailed;
    }
}
