// Command-line companion: scriptable access to the same core the app uses.
// Every command writes one UTF-8 JSON document to standard output and exits
// with 0; bad input gives a message on standard error and exit status 2.
#include "diff/diffsplit.h"
#include "diff/filetree.h"
#include "diff/patch.h"
#include "jsonout.h"
#include "parse/parseclient.h"
#include "settings/backendsettings.h"
#include "util/hugepages.h"
#include "util/urls.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

// Exit status for bad input and for usage. A command whose output cannot be written exits with 1
// instead.
constexpr int kBadInput = 2;

// A session store that holds nothing, so the health check sends its request without a saved
// session and leaves nothing behind.
class NoSession final : public parse::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override { co_return std::nullopt; }
    QCoro::Task<> save(QByteArray) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

// Bad input: the message for standard error.
struct BadInput {
    QString message;
};

void printJson(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
}

// Returns the bad-input status so callers can return usage() directly.
int usage()
{
    std::fputs("usage: kelvadon-cli COMMAND\n"
               "  patch parse [--count] [FILE]  parsed lines of a unified-diff patch, as a JSON array of\n"
               "                                {type, content, old, new, position}; --count gives only\n"
               "                                {lines, headers, additions, deletions, context}\n"
               "  patch split [FILE]            a whole git diff cut into {path: patch}, in diff order\n"
               "  tree [FILE]                   a JSON array of paths (or of {filename, status}) as the\n"
               "                                sorted file tree [{name, folder, path, children}]\n"
               "  url sanitize URL              the stored form of a repository URL, as a JSON string\n"
               "  url normalize URL             the comparison form of a repository URL, as a JSON string\n"
               "  backend health                checks the configured backend: {serverUrl, ok, error}\n"
               "FILE defaults to standard input.\n",
               stderr);
    return kBadInput;
}

// Opens FILE, or standard input when there is none (or "-").
void openInput(QFile &file, const QStringList &files)
{
    // More than one file, or a file that cannot be opened, is bad input. A "-" means standard
    // input, just as no argument does.
    if (files.size() > 1)
        throw BadInput{u"expected at most one input file"_s};
    const bool fromStdin = files.isEmpty() || files.front() == "-"_L1;
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                  : (file.setFileName(files.front()), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw BadInput{u"cannot read %1: %2"_s.arg(fromStdin ? u"standard input"_s : files.front(), file.errorString())};
}

// Reads the whole input into memory; the tree command parses its JSON from these bytes in one
// call.
QByteArray readInput(const QStringList &files)
{
    QFile file;
    openInput(file, files);
    return file.readAll();
}

// The input as text; invalid UTF-8 is bad input. Large inputs are the point
// of this tool (timing the parser on 50 MB patches), so a regular file is
// mapped rather than copied, and decoded straight into a buffer backed by
// huge pages.
QString readText(const QStringList &files)
{
    QFile file;
    openInput(file, files);
    QByteArray copied;
    QByteArrayView bytes;
    // Pipes report sequential and get size -1. They, empty files and files that fail to map all
    // take the read loop below.
    const qint64 size = file.isSequential() ? -1 : file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped) {
        bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
    } else {
        // A pipe: grow by doubling into fresh, advised buffers.
        qsizetype used = 0;
        // Starts at 8 MiB and doubles each time it fills (8, 16, 32 MiB and so on), copying what
        // was read into the new buffer.
        copied = QByteArray(qsizetype(8) << 20, Qt::Uninitialized);
        adviseHugePages(copied.data(), std::size_t(copied.size()));
        while (true) {
            if (used == copied.size()) {
                QByteArray bigger(copied.size() * 2, Qt::Uninitialized);
                adviseHugePages(bigger.data(), std::size_t(bigger.size()));
                std::memcpy(bigger.data(), copied.constData(), std::size_t(used));
                copied.swap(bigger);
            }
            const qint64 n = file.read(copied.data() + used, copied.size() - used);
            // A negative count is a read error and is reported as bad input. A read of zero bytes
            // marks the end of the input.
            if (n < 0)
                throw BadInput{u"cannot read the input: %1"_s.arg(file.errorString())};
            if (n == 0)
                break;
            used += n;
        }
        copied.truncate(used);
        bytes = copied;
    }
    // UTF-8 never yields more UTF-16 units than it has bytes, so one QChar per byte is enough. The
    // string is cut to the decoded length afterwards.
    QString text(bytes.size(), Qt::Uninitialized);
    adviseHugePages(text.data(), std::size_t(text.size()) * sizeof(QChar));
    // Decodes in one call with no state carried over, so an incomplete sequence at the end counts
    // as an error too. hasError() then rejects the whole input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    if (decoder.hasError())
        throw BadInput{u"the input is not valid UTF-8"_s};
    text.truncate(end - text.constData());
    return text;
}

// The fallback after the switch is reached only for a value outside the four named types.
const char *typeName(DiffLineType t)
{
    switch (t) {
    case DiffLineType::header: return "header";
    case DiffLineType::addition: return "addition";
    case DiffLineType::deletion: return "deletion";
    case DiffLineType::context: return "context";
    }
    return "context";
}

int patchParse(QStringList args)
{
    // --count may appear anywhere among the arguments. removeAll strips it, so only file names
    // remain for readText.
    const bool countOnly = args.removeAll(u"--count"_s) > 0;
    const PatchLines lines = parsePatch(readText(args));
    cli::JsonOut out(stdout);
    if (countOnly) {
        // Counts are indexed by the integer value of each line's type. names labels slots 0 to 3
        // in the order header, addition, deletion, context.
        qint64 counts[4] = {0, 0, 0, 0};
        for (const DiffLine &d : lines)
            ++counts[int(d.type)];
        out.raw("{\"lines\": ");
        out.number(lines.size());
        const char *names[] = {"headers", "additions", "deletions", "context"};
        for (int i = 0; i < 4; ++i) {
            out.raw(", \"");
            out.raw(names[i]);
            out.raw("\": ");
            out.number(counts[i]);
        }
        out.raw("}\n");
        out.flush();
        return out.failed() ? 1 : 0;
    }
    // Each element starts on its own line. An empty patch prints "[", a newline and "]".
    out.raw('[');
    bool first = true;
    for (const DiffLine &d : lines) {
        out.raw(first ? "\n{\"type\": \"" : ",\n{\"type\": \"");
        first = false;
        out.raw(typeName(d.type));
        out.raw("\", \"content\": ");
        out.string(d.content);
        out.raw(", \"old\": ");
        // An absent line number prints null; the conditional only picks which writer runs.
        d.oldLineNumber ? out.number(*d.oldLineNumber) : out.raw("null");
        out.raw(", \"new\": ");
        d.newLineNumber ? out.number(*d.newLineNumber) : out.raw("null");
        out.raw(", \"position\": ");
        out.number(d.patchPosition);
        out.raw('}');
    }
    out.raw("\n]\n");
    // Flushing before reading failed() lets the last partial chunk count. The destructor's flush
    // would come too late to change the exit status.
    out.flush();
    return out.failed() ? 1 : 0;
}

// Keys come out in split.paths order, and a path with no entry in patches prints an empty string.
// No files gives {}.
int patchSplit(const QStringList &args)
{
    const SplitDiff split = splitUnifiedDiff(readText(args));
    cli::JsonOut out(stdout);
    out.raw('{');
    bool first = true;
    for (const QString &path : split.paths) {
        out.raw(first ? "\n  " : ",\n  ");
        first = false;
        out.string(path);
        out.raw(": ");
        out.string(split.patches.value(path));
    }
    out.raw(first ? "}\n" : "\n}\n");
    out.flush();
    return out.failed() ? 1 : 0;
}

// A bare string is a path with status modified. An object needs a text filename, and a missing or
// non-text status also becomes modified. Any other element is bad input, reported with its index.
QList<CommitFile> treeInput(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw BadInput{u"the input is not valid JSON: %1 at offset %2"_s.arg(error.errorString()).arg(error.offset)};
    if (!doc.isArray())
        throw BadInput{u"the input must be a JSON array of paths or of {\"filename\", \"status\"} objects"_s};
    QList<CommitFile> files;
    const QJsonArray array = doc.array();
    files.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        CommitFile f;
        if (v.isString()) {
            f.filename = v.toString();
            f.status = u"modified"_s;
        } else if (v.isObject() && v.toObject().value("filename"_L1).isString()) {
            f.filename = v.toObject().value("filename"_L1).toString();
            f.status = v.toObject().value("status"_L1).toString(u"modified"_s);
        } else {
            throw BadInput{u"element %1 is neither a path nor an object with a text \"filename\""_s.arg(i)};
        }
        files.append(std::move(f));
    }
    return files;
}

// Writes the nodes as an indented JSON array, with elements at depth*2+2 spaces and the closing
// bracket at depth*2; at depth 1 that is 4 and 2. Leaves recurse on their empty children and print
// []. path appears only for nodes that carry a file.
void writeTree(cli::JsonOut &out, const QList<FileTreeNode> &nodes, int depth)
{
    const QByteArray indent(depth * 2 + 2, ' ');
    out.raw('[');
    bool first = true;
    for (const FileTreeNode &n : nodes) {
        out.raw(first ? "\n" : ",\n");
        first = false;
        out.raw(indent.constData());
        out.raw("{\"name\": ");
        out.string(n.name);
        out.raw(n.isFolder ? ", \"folder\": true" : ", \"folder\": false");
        if (n.file) {
            out.raw(", \"path\": ");
            out.string(n.file->filename);
        }
        out.raw(", \"children\": ");
        writeTree(out, n.children, depth + 1);
        out.raw('}');
    }
    if (!first) {
        out.raw('\n');
        out.raw(QByteArray(depth * 2, ' ').constData());
    }
    out.raw(']');
}

int tree(const QStringList &args)
{
    const QList<FileTreeNode> roots = buildFileTree(treeInput(readInput(args)));
    cli::JsonOut out(stdout);
    writeTree(out, roots, 0);
    out.raw('\n');
    out.flush();
    return out.failed() ? 1 : 0;
}

int url(const QStringList &args)
{
    // Anything but exactly a mode and one URL prints usage and exits with 2.
    if (args.size() != 2 || (args[0] != "sanitize"_L1 && args[0] != "normalize"_L1))
        return usage();
    const QString result = args[0] == "sanitize"_L1 ? sanitizeUrl(args[1]) : normalizeUrl(args[1]);
    cli::JsonOut out(stdout);
    out.string(result);
    out.raw('\n');
    out.flush();
    return out.failed() ? 1 : 0;
}

QCoro::Task<int> backendHealth()
{
    QStringList problems;
    // Setting problems are printed but do not stop the check, which then runs with the
    // configuration that load returned.
    const BackendSettings settings = BackendSettings::load(QProcessEnvironment::systemEnvironment(), &problems);
    for (const QString &p : std::as_const(problems))
        std::fprintf(stderr, "%s\n", qPrintable(p));
    parse::ParseClient client(settings.config, std::make_shared<NoSession>());
    auto answer = co_await client.request("GET", u"health"_s);
    // ok needs an answer whose object has status "ok". An answer with any other body is not ok but
    // carries no error field, which is added only when the request itself failed.
    const bool ok = answer && answer->toObject().value(u"status"_s).toString() == QLatin1String("ok");
    QJsonObject out{{u"serverUrl"_s, settings.config.serverUrl.toString()}, {u"ok"_s, ok}};
    if (!answer)
        out.insert(u"error"_s, answer.error().message);
    printJson(out);
    // Exit 1 means the backend is not healthy or could not be reached, distinct from 2 for bad
    // input.
    co_return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program name. Commands are matched in order, backend health only as an exact
    // two-word list, and anything unmatched falls through to usage.
    const QStringList args = app.arguments().mid(1);
    try {
        if (args == QStringList{u"backend"_s, u"health"_s})
            return QCoro::waitFor(backendHealth());
        if (args.size() >= 2 && args[0] == "patch"_L1 && args[1] == "parse"_L1)
            return patchParse(args.mid(2));
        if (args.size() >= 2 && args[0] == "patch"_L1 && args[1] == "split"_L1)
            return patchSplit(args.mid(2));
        if (!args.isEmpty() && args[0] == "tree"_L1)
            return tree(args.mid(1));
        if (!args.isEmpty() && args[0] == "url"_L1)
            return url(args.mid(1));
    } catch (const BadInput &e) {
        // Only BadInput is caught here. It prints with the program-name prefix and exits with 2.
        std::fprintf(stderr, "kelvadon-cli: %s\n", qPrintable(e.message));
        return kBadInput;
    }
    return usage();
}
