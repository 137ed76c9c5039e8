#include "app/toolcommand.h"
#include "base/filenames.h"

#include <QCoreApplication>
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
        // A name that is not UTF-8 keeps its bytes, so the path names the file given.
        arguments << zel::FileNameText(argv[i]);
    }
    const int status = zel::RunToolCommand(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}
