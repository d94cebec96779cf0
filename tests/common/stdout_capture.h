#pragma once
#include <QByteArray>
#include <QTemporaryFile>

// Captures what the process writes to standard output (the application log) while alive.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    // Everything written since construction; the capture goes on.
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_savedFd{-1};
};
