#include "app/toolcommand.h"
#include "base/filenames.h"

#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The tool runs no event loop and needs no application object: without one it starts
    // about 0.4 ms sooner, which `info` over a folder of songs feels beside its few
    // microseconds a song.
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
