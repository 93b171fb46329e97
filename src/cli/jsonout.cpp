/*
 * Appends JSON text to a byte buffer and writes it to the FILE in chunks of about a megabyte.
 * string() escapes and UTF-8-encodes into the buffer, maybeFlush() writes once the buffer reaches
 * the chunk size, and flush() passes the bytes to fwrite. A failed write sets a flag that stays
 * set; callers read it with failed() after their final flush.
 */
#include "jsonout.h"

namespace kelvadon::cli {

void JsonOut::string(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // Worst case per UTF-16 unit is six bytes ("\u001f"); write in place.
    const qsizetype start = m_buffer.size();
    // Reserves the worst case up front so the loop can write through a raw pointer, and the
    // closing truncate drops the unused tail. A surrogate pair is two units but needs only four
    // bytes.
    m_buffer.resize(start + text.size() * 6 + 2);
    char *out = m_buffer.data() + start;
    *out++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"': *out++ = '"'; break;
            case u'\\': *out++ = '\\'; break;
            case u'\n': *out++ = 'n'; break;
            case u'\r': *out++ = 'r'; break;
            case u'\t': *out++ = 't'; break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xf];
            }
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            code = QChar::surrogateToUcs4(c, *p++);
        else if (QChar::isSurrogate(c))
            code = 0xfffd; // a lone half of a pair has no UTF-8 form
        // Encodes as UTF-8 in two to four bytes. For example, é (U+00E9) becomes 0xC3 0xA9, and
        // the replacement character takes the three-byte branch.
        if (code < 0x800) {
            *out++ = char(0xc0 | (code >> 6));
        } else if (code < 0x10000) {
            *out++ = char(0xe0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3f));
        } else {
            *out++ = char(0xf0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3f));
            *out++ = char(0x80 | ((code >> 6) & 0x3f));
        }
        *out++ = char(0x80 | (code & 0x3f));
    }
    *out++ = '"';
    m_buffer.truncate(out - m_buffer.constData());
    maybeFlush();
}

void JsonOut::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_file) != size_t(m_buffer.size()))
        m_failed = true;
    m_buffer.resize(0); // keeps the capacity for the next chunk
}

} // namespace kelvadon::cli
