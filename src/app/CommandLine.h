// The program's command line: the shop file and the options that answer without a
// window (`--check`, `--help`, `--version`). It is read before anything starts, so
// an option that only answers, or is refused, opens no window and makes no file.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace CommandLine {

enum class Action { Run, Check, Help, Version, Refuse };

struct Options {
    Action action = Action::Run;
    QString shopPath = QStringLiteral("BookDB.mdb");
    QString counter; // the counter's name; empty: this computer's
    QString error; // why the command line was refused
};

// `args` as the program got them, its own name first.
Options parse(const QStringList& args);
QStringList fromArgv(int argc, char** argv);

QString usage();
QString versionText();

// Does what needs no window: the check, the usage, the version or a refusal, on the standard
// streams. True when the program ends here, with `status` its exit status.
bool answer(const Options& options, int* status);

// A line of a command's answer on `to` (UTF-8), written out at once.
void say(std::FILE* to, const QString& line);

} // namespace CommandLine
