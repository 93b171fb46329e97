#pragma once

#include <QByteArray>
#include <QStringView>

#include <charconv>
#include <cstdio>

namespace kelvadon::cli {

// Streams JSON to a FILE in large chunks. The commands write documents of
// millions of values; building a QJsonDocument first would cost several
// times the memory and most of the time.
class JsonOut {
public:
    explicit JsonOut(std::FILE *file) : m_file(file) { m_buffer.reserve(kChunk + 4096); }
    ~JsonOut() { flush(); }

    void raw(const char *text) { m_buffer.append(text); maybeFlush(); }
    void raw(char c) { m_buffer.append(c); }
    void number(qint64 n)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        m_buffer.append(digits, end - digits);
    }
    void string(QStringView text);
    void flush();
    bool failed() const { return m_failed; }

private:
    void maybeFlush()
    {
        if (m_buffer.size() >= kChunk)
            flush();
    }
    static constexpr qsizetype kChunk = 1 << 20;
    std::FILE *m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace kelvadon::cli
