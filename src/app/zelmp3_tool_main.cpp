#include "tools/toolcommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QFile::decodeName(argv[i]);
        // Bytes that are not UTF-8 read as U+FFFD, and the path would name another file,
        // perhaps an existing one spelled that way, which a tag write must never touch.
        if (QFile::encodeName(arguments.last()) != argv[i]) {
            err << "zelmp3-tool: " << zel::EscapeToolValue(arguments.last())
                << ": the name is not valid UTF-8; rename the file first\n";
            return 1;
        }
    }
    const int status = zel::RunToolCommand(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
