#include "diff/patch.h"

#include "model/hostingrecords.h"
#include "util/hugepages.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Reads ASCII digits at `i`; none when there are none or they overflow.
std::optional<int> readNumber(QStringView s, qsizetype &i)
{
    const qsizetype start = i;
    qint64 value = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        value = value * 10 + (s[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return int(value);
}

// Matches "@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@" anywhere in the line
// (ASCII digits). Written out because it runs for every hunk of every
// rebuild, and a regular expression engine per header costs more than the
// rest of the parse. Numbers that do not fit an int count as no match.
bool matchHunkHeader(QStringView line, int &oldStart, int &newStart)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = line.indexOf(QStringView(u"@@ -"), from);
        if (at < 0)
            return false;
        from = at + 1;
        qsizetype i = at + 4;
        const auto a = readNumber(line, i);
        if (!a)
            continue;
        if (i < line.size() && line[i] == u',') {
            ++i;
            if (!readNumber(line, i))
                continue;
        }
        if (!line.mid(i).startsWith(u" +"))
            continue;
        i += 2;
        const auto b = readNumber(line, i);
        if (!b)
            continue;
        if (i < line.size() && line[i] == u',') {
            ++i;
            if (!readNumber(line, i))
                continue;
        }
        if (!line.mid(i).startsWith(u" @@"))
            continue;
        oldStart = *a;
        newStart = *b;
        return true;
    }
}

} // namespace

PatchLines parsePatch(const std::optional<QString> &patch)
{
    return patch ? parsePatch(*patch) : PatchLines();
}

PatchLines parsePatch(const QString &patch)
{
    if (patch.isEmpty())
        return {};
    // Own a copy (a reference count, not the text) so the views below stay
    // valid whatever the caller does with its string.
    const QString text = patch;
    const QStringView all(text);

    QList<DiffLine> lines;
    // Typical patch lines are 30-60 characters; one generous estimate
    // avoids regrowing (and copying) the list without a counting pass.
    lines.reserve(all.size() / 36 + 16);
    adviseHugePages(lines.data(), std::size_t(lines.capacity()) * sizeof(DiffLine));

    int oldLine = 0;
    int newLine = 0;
    int position = 0;
    qsizetype start = 0;
    const qsizetype size = all.size();
    while (start <= size) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        const QStringView line = all.sliced(start, end - start);
        start = end + 1;
        ++position;

        DiffLine d;
        d.patchPosition = position;
        const QChar first = line.isEmpty() ? QChar() : line.front();
        if (first == u'@' && line.size() >= 2 && line[1] == u'@') {
            int o = 0, n = 0;
            if (matchHunkHeader(line, o, n)) {
                oldLine = o;
                newLine = n;
            }
            d.type = DiffLineType::header;
            d.content = line;
        } else if (first == u'+') {
            d.type = DiffLineType::addition;
            d.content = line.sliced(1);
            d.newLineNumber = newLine++;
        } else if (first == u'-') {
            d.type = DiffLineType::deletion;
            d.content = line.sliced(1);
            d.oldLineNumber = oldLine++;
        } else if (line.isEmpty() || first == u' ') {
            d.type = DiffLineType::context;
            d.content = line.isEmpty() ? line : line.sliced(1);
            d.oldLineNumber = oldLine++;
            d.newLineNumber = newLine++;
        } else {
            continue;
        }
        lines.append(d);
        if (end == size)
            break;
    }
    return PatchLines(text, std::move(lines));
}

QSet<int> additionLineNumbers(const std::optional<QString> &patch)
{
    QSet<int> numbers;
    for (const DiffLine &d : parsePatch(patch)) {
        if (d.type == DiffLineType::addition)
            numbers.insert(*d.newLineNumber);
    }
    return numbers;
}

QList<FullContextLine> fullContextLines(const QString &text, const QSet<int> &additions)
{
    QList<FullContextLine> out;
    const QStringView all(text);
    qsizetype start = 0;
    int number = 0;
    while (true) {
        qsizetype end = all.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = all.size();
        ++number;
        out.append(FullContextLine{number, all.sliced(start, end - start).toString(), additions.contains(number)});
        if (last)
            break;
        start = end + 1;
    }
    return out;
}

PatchLines diffLines(const CommitFile *selected)
{
    return selected ? parsePatch(selected->patch) : PatchLines();
}

QSet<int> additionLineNumbers(const CommitFile *selected)
{
    return selected ? additionLineNumbers(selected->patch) : QSet<int>();
}

QList<FullContextLine> fullContextLines(const CommitFile *selected, const std::optional<QString> &wholeFile)
{
    if (!selected || !wholeFile)
        return {};
    return fullContextLines(*wholeFile, additionLineNumbers(selected));
}

} // namespace kelvadon
