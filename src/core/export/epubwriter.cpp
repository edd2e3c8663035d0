// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/epubwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QUuid>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace
{

// The namespace of this program's name-based identifiers: changing it would give every book a
// new identity on the reader's devices.
const QUuid IdentifierNamespace(QStringLiteral("{f146f00b-dde6-44ed-9ddf-8d6d331539c3}"));

const char *const Mimetype = "application/epub+zip";

const char *const Container =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

// Where each part lies in the archive. The documents are named by their number, so that a
// title never has to become a file name.
const char *const PackagePath = "OEBPS/content.opf";
const char *const NavigationPath = "OEBPS/nav.xhtml";
const char *const NcxPath = "OEBPS/toc.ncx";
const char *const StylePath = "OEBPS/style.css";

QByteArray documentId(int number)
{
    return QByteArray("c") + QByteArray::number(number).rightJustified(5, '0');
}

// Relative to the package document.
QByteArray documentHref(int number)
{
    return "text/" + documentId(number) + ".xhtml";
}

void appendXmlDeclaration(QByteArray &out)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void appendDocumentHead(QByteArray &out, const QByteArray &language, const QByteArray &title,
                        const char *stylesheet)
{
    appendXmlDeclaration(out);
    out += "<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"";
    out += language;
    out += "\" lang=\"";
    out += language;
    out += "\">\n<head>\n<title>";
    out += title;
    out += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"";
    out += stylesheet;
    out += "\"/>\n</head>\n";
}

// One paragraph per line of the text, each trimmed; lines left empty give none.
void appendParagraphs(QByteArray &out, const QString &text)
{
    const QChar *line = text.constData();
    const QChar *const end = line + text.size();
    while (line < end) {
        const QChar *const lineEnd = std::find(line, end, QLatin1Char('\n'));
        const QChar *first = line;
        const QChar *last = lineEnd;
        while (first < last && first->isSpace())
            ++first;
        while (last > first && last[-1].isSpace())
            --last;
        if (first < last) {
            const int mark = out.size();
            out += "<p>";
            const int textStart = out.size();
            EpubWriter::appendEscaped(out, first, last);
            if (out.size() == textStart)
                out.truncate(mark); // nothing but characters that XHTML cannot hold
            else
                out += "</p>\n";
        }
        line = lineEnd == end ? end : lineEnd + 1;
    }
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 6);
}

QByteArray stylesheet(const EpubStyle &style)
{
    QByteArray css;
    css += "body {\n  line-height: " + number(qMax(1.0, style.lineHeight)) + ";\n}\n";
    css += "h1 {\n  font-size: 1.4em;\n  font-weight: bold;\n  text-align: center;\n"
           "  text-indent: 0;\n  margin: 1em 0;\n}\n";
    css += "p {\n  text-indent: " + number(qMax(0.0, style.indent)) +
           "em;\n  margin: " + QByteArray::number(qMax(0, style.paragraphSpacing)) + "px 0;\n}\n";
    css += "nav ol {\n  list-style-type: none;\n  padding: 0;\n}\n";
    return css;
}

// What a title shows: escaped, or else its number, since a heading or an entry of the tables
// of contents may not be empty.
QByteArray shownTitle(const QString &title, int number)
{
    const QString trimmed = title.trimmed();
    QByteArray shown = EpubWriter::escaped(trimmed);
    if (shown.trimmed().isEmpty())
        shown = QByteArray::number(number);
    return shown;
}

// Where the archive stands while libzip writes it. Each entry of the archive is a source that
// makes its bytes when libzip first asks for them: libzip writes the entries in order, asking
// each for its size, then its bytes, then its size again, so a document is made just before it
// is compressed and let go just after.
struct WriteState {
    const EpubMetadata *metadata = nullptr;
    QByteArray language;   // escaped
    QByteArray identifier; // escaped
    QByteArray title;      // escaped
    const EpubWriter::NextDocument *next = nullptr;
    const EpubWriter::Progress *progress = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    time_t entryTime = 0;
    int total = 0;
    int made = 0;
    bool cancelled = false;
    QString error; // a failure of our own, as it is told to the user

    struct Entry {
        QByteArray title; // escaped
        int number = 0;
    };
    QList<Entry> contents; // the documents that start a chapter

    bool cancelRequested()
    {
        if (cancel && cancel->load())
            cancelled = true;
        return cancelled;
    }
};

enum class EntryKind { Fixed, Document, Navigation, Ncx, Package };

struct EntrySource {
    WriteState *state = nullptr;
    EntryKind kind = EntryKind::Fixed;
    int index = 0; // of a document, from 0
    QByteArray bytes;
    qint64 size = -1; // known once made, and kept when the bytes are let go
    qint64 offset = 0;
    zip_error_t error;

    EntrySource() { zip_error_init(&error); }
    ~EntrySource() { zip_error_fini(&error); }
    EntrySource(const EntrySource &) = delete;
    EntrySource &operator=(const EntrySource &) = delete;

    bool make();
    bool makeDocument();
    void makeNavigation();
    void makeNcx();
    void makePackage();
    bool fail(int code)
    {
        zip_error_set(&error, code, 0);
        return false;
    }
};

bool EntrySource::make()
{
    if (size >= 0)
        return true;
    switch (kind) {
    case EntryKind::Fixed:
        break;
    case EntryKind::Document:
        if (!makeDocument())
            return false;
        break;
    case EntryKind::Navigation:
    case EntryKind::Ncx:
    case EntryKind::Package:
        // The tables need every title; and a cancel that came during the last document counts.
        if (state->made != state->total)
            return fail(ZIP_ER_INTERNAL);
        if (state->cancelRequested())
            return fail(ZIP_ER_CANCELLED);
        if (kind == EntryKind::Navigation)
            makeNavigation();
        else if (kind == EntryKind::Ncx)
            makeNcx();
        else
            makePackage();
        break;
    }
    size = bytes.size();
    return true;
}

bool EntrySource::makeDocument()
{
    if (index != state->made)
        return fail(ZIP_ER_INTERNAL);
    if (state->cancelRequested())
        return fail(ZIP_ER_CANCELLED);
    EpubDocument document;
    QString reason;
    if (!(*state->next)(document, &reason)) {
        state->error = reason.isEmpty() ? EpubWriter::tr("The book could not be read.") : reason;
        return fail(ZIP_ER_READ);
    }
    const int number = index + 1;
    const QByteArray title = shownTitle(document.title, number);
    bytes.reserve(document.text.size() * 3 / 2 + 1024);
    appendDocumentHead(bytes, state->language, title, "../style.css");
    bytes += "<body>\n";
    if (!document.continued) {
        bytes += "<h1>";
        bytes += title;
        bytes += "</h1>\n";
        state->contents.append({title, number});
    }
    document.title.clear();
    appendParagraphs(bytes, document.text);
    bytes += "</body>\n</html>\n";
    ++state->made;
    if (*state->progress)
        (*state->progress)(state->made, state->total);
    return true;
}

void EntrySource::makeNavigation()
{
    // The table's own heading is part of the book, in the book's script.
    const QByteArray heading = state->language == "zh-TW" ? QByteArray("目錄") : QByteArray("目录");
    appendDocumentHead(bytes, state->language, heading, "style.css");
    bytes += "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + heading + "</h1>\n<ol>\n";
    for (const WriteState::Entry &entry : qAsConst(state->contents))
        bytes +=
            "<li><a href=\"" + documentHref(entry.number) + "\">" + entry.title + "</a></li>\n";
    bytes += "</ol>\n</nav>\n</body>\n</html>\n";
}

void EntrySource::makeNcx()
{
    appendXmlDeclaration(bytes);
    bytes += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" +
             state->language + "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" +
             state->identifier +
             "\"/>\n<meta name=\"dtb:depth\" content=\"1\"/>\n"
             "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
             "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n"
             "<docTitle><text>" +
             state->title + "</text></docTitle>\n<navMap>\n";
    int order = 0;
    for (const WriteState::Entry &entry : qAsConst(state->contents)) {
        const QByteArray n = QByteArray::number(++order);
        bytes += "<navPoint id=\"p" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" +
                 entry.title + "</text></navLabel><content src=\"" + documentHref(entry.number) +
                 "\"/></navPoint>\n";
    }
    bytes += "</navMap>\n</ncx>\n";
}

void EntrySource::makePackage()
{
    const QDateTime modified = state->metadata->modified.isValid()
                                   ? state->metadata->modified.toUTC()
                                   : QDateTime::currentDateTimeUtc();
    appendXmlDeclaration(bytes);
    bytes += "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
             "unique-identifier=\"book-id\" xml:lang=\"" +
             state->language +
             "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
             "<dc:identifier id=\"book-id\">" +
             state->identifier + "</dc:identifier>\n<dc:title>" + state->title +
             "</dc:title>\n<dc:language>" + state->language +
             "</dc:language>\n<meta property=\"dcterms:modified\">" +
             modified.toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ")).toLatin1() +
             "</meta>\n</metadata>\n<manifest>\n"
             "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
             "properties=\"nav\"/>\n"
             "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
             "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
    for (int number = 1; number <= state->total; ++number)
        bytes += "<item id=\"" + documentId(number) + "\" href=\"" + documentHref(number) +
                 "\" media-type=\"application/xhtml+xml\"/>\n";
    bytes += "</manifest>\n<spine toc=\"ncx\">\n";
    for (int number = 1; number <= state->total; ++number)
        bytes += "<itemref idref=\"" + documentId(number) + "\"/>\n";
    bytes += "</spine>\n</package>\n";
}

zip_int64_t entryCallback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *const source = static_cast<EntrySource *>(userdata);
    switch (command) {
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t) || !source->make())
            return -1;
        auto *const stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        stat->size = zip_uint64_t(source->size);
        stat->mtime = source->state->entryTime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (!source->make())
            return -1;
        // Opened again after its bytes were let go: libzip reads each entry once, and a
        // document cannot be asked for twice.
        if (source->bytes.size() != source->size) {
            zip_error_set(&source->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 left = source->bytes.size() - source->offset;
        const qint64 count = qMin(qint64(length), left);
        if (count > 0)
            std::memcpy(data, source->bytes.constData() + source->offset, size_t(count));
        source->offset += count;
        return count;
    }
    case ZIP_SOURCE_CLOSE:
        if (source->kind == EntryKind::Document)
            source->bytes = QByteArray(); // the size stays known for the stat that follows
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Adds an entry made by `source`, compressed with `level` or stored when it is 0. Takes the
// source whatever happens.
bool addEntry(zip_t *archive, const char *name, EntrySource *source, int level)
{
    zip_source_t *const zipSource = zip_source_function(archive, entryCallback, source);
    if (!zipSource) {
        delete source;
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name, zipSource, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(zipSource);
        return false;
    }
    return zip_set_file_compression(archive, zip_uint64_t(index),
                                    level > 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                    zip_uint32_t(level)) == 0;
}

EntrySource *newSource(WriteState *state, EntryKind kind, const QByteArray &bytes = QByteArray(),
                       int index = 0)
{
    auto *const source = new EntrySource;
    source->state = state;
    source->kind = kind;
    source->index = index;
    if (kind == EntryKind::Fixed) {
        source->bytes = bytes;
        source->size = bytes.size();
    }
    return source;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The one message for a failure of the file system, by what the system said.
QString writeFailure(const QString &target, int systemError, const QString &detail)
{
    const QString folder = nativePath(QFileInfo(target).absolutePath());
    switch (systemError) {
    case EACCES:
    case EPERM:
    case EROFS:
        return EpubWriter::tr("The folder “%1” cannot be written to.").arg(folder);
    case ENOSPC:
    case EDQUOT:
        return EpubWriter::tr("There is not enough free space in “%1” for the book.").arg(folder);
    case ENOENT:
    case ENOTDIR:
        return EpubWriter::tr("The folder “%1” does not exist.").arg(folder);
    default:
        return EpubWriter::tr("“%1” could not be written: %2").arg(nativePath(target), detail);
    }
}

QString zipFailure(const QString &target, zip_error_t *error)
{
    const int system =
        zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    return writeFailure(target, system, QString::fromLocal8Bit(zip_error_strerror(error)));
}

} // namespace

EpubWriter::EpubWriter(const EpubMetadata &metadata, const EpubStyle &style)
    : m_metadata(metadata), m_style(style)
{
}

EpubResult EpubWriter::write(const QString &target, int documentCount, const NextDocument &next,
                             const Progress &progress, const std::atomic<bool> *cancel) const
{
    EpubResult result;
    const QFileInfo file(target);
    if (target.isEmpty() || documentCount < 1 || !next) {
        result.error = tr("Nothing to export.");
        return result;
    }
    if (file.isDir()) {
        result.error = tr("“%1” is a folder.").arg(nativePath(target));
        return result;
    }
    if (!file.absoluteDir().exists()) {
        result.error = writeFailure(target, ENOENT, QString());
        return result;
    }

    WriteState state;
    state.metadata = &m_metadata;
    state.language =
        escaped(m_metadata.language.isEmpty() ? QStringLiteral("zh-CN") : m_metadata.language);
    state.identifier = escaped(m_metadata.identifier);
    state.title = escaped(m_metadata.title.trimmed());
    if (state.title.trimmed().isEmpty())
        state.title = state.identifier;
    state.next = &next;
    state.progress = &progress;
    state.cancel = cancel;
    state.total = documentCount;
    state.entryTime =
        (m_metadata.modified.isValid() ? m_metadata.modified : QDateTime::currentDateTimeUtc())
            .toSecsSinceEpoch();

    // libzip writes the archive under a temporary name in the target's folder and renames it
    // over the target only once everything is written; until then the target is untouched.
    int openError = 0;
    zip_t *const archive = zip_open(QFile::encodeName(file.absoluteFilePath()).constData(),
                                    ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        result.error = zipFailure(target, &error);
        zip_error_fini(&error);
        return result;
    }
    // The mimetype entry comes first and is stored, so that a reader finds the format in the
    // file's first bytes.
    bool added = addEntry(archive, "mimetype", newSource(&state, EntryKind::Fixed, Mimetype), 0) &&
                 addEntry(archive, "META-INF/container.xml",
                          newSource(&state, EntryKind::Fixed, Container), m_level) &&
                 addEntry(archive, StylePath,
                          newSource(&state, EntryKind::Fixed, stylesheet(m_style)), m_level);
    for (int i = 0; added && i < documentCount; ++i)
        added = addEntry(archive, ("OEBPS/" + documentHref(i + 1)).constData(),
                         newSource(&state, EntryKind::Document, QByteArray(), i), m_level);
    added = added &&
            addEntry(archive, NavigationPath, newSource(&state, EntryKind::Navigation), m_level) &&
            addEntry(archive, NcxPath, newSource(&state, EntryKind::Ncx), m_level) &&
            addEntry(archive, PackagePath, newSource(&state, EntryKind::Package), m_level);
    if (!added) {
        result.error = zipFailure(target, zip_get_error(archive));
        zip_discard(archive);
        return result;
    }

    if (zip_close(archive) == 0) {
        result.status = EpubResult::Written;
        return result;
    }
    // A failed close removes its temporary file; the archive is still ours to free.
    if (state.cancelled) {
        result.status = EpubResult::Cancelled;
    } else if (!state.error.isEmpty()) {
        result.error = state.error;
    } else {
        result.error = zipFailure(target, zip_get_error(archive));
    }
    zip_discard(archive);
    return result;
}

QString EpubWriter::identifierFor(const QString &fingerprint)
{
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(IdentifierNamespace, fingerprint).toString(QUuid::WithoutBraces);
}

void EpubWriter::appendEscaped(QByteArray &out, const QChar *begin, const QChar *end)
{
    // At most six bytes per UTF-16 unit ("&quot;"), in rounds that keep the size an int.
    constexpr qint64 Round = 1 << 20;
    while (begin < end) {
        const QChar *const stop = end - begin > Round ? begin + Round : end;
        const int start = out.size();
        out.resize(start + int(stop - begin) * 6);
        char *o = out.data() + start;
        const QChar *c = begin;
        for (; c < stop; ++c) {
            const ushort u = c->unicode();
            if (u < 0x80) {
                switch (u) {
                case '<':
                    std::memcpy(o, "&lt;", 4);
                    o += 4;
                    break;
                case '>':
                    std::memcpy(o, "&gt;", 4);
                    o += 4;
                    break;
                case '&':
                    std::memcpy(o, "&amp;", 5);
                    o += 5;
                    break;
                case '"':
                    std::memcpy(o, "&quot;", 6);
                    o += 6;
                    break;
                case '\'':
                    std::memcpy(o, "&#39;", 5);
                    o += 5;
                    break;
                default:
                    // Control characters have no place in text, except the tab.
                    if ((u >= 0x20 && u != 0x7f) || u == '\t')
                        *o++ = char(u);
                    break;
                }
            } else if (u < 0x800) {
                if (u >= 0xa0) { // C1 control characters are dropped
                    *o++ = char(0xc0 | u >> 6);
                    *o++ = char(0x80 | (u & 0x3f));
                }
            } else if (QChar::isSurrogate(u)) {
                uint code = 0xfffd;
                // A pair that straddles the round's end is read whole: the round ends after it.
                if (QChar::isHighSurrogate(u) && c + 1 < end &&
                    QChar::isLowSurrogate(c[1].unicode())) {
                    code = QChar::surrogateToUcs4(u, c[1].unicode());
                    ++c;
                }
                if (code == 0xfffd) {
                    *o++ = char(0xef);
                    *o++ = char(0xbf);
                    *o++ = char(0xbd);
                } else if ((code & 0xfffe) != 0xfffe) { // noncharacters are dropped
                    *o++ = char(0xf0 | code >> 18);
                    *o++ = char(0x80 | (code >> 12 & 0x3f));
                    *o++ = char(0x80 | (code >> 6 & 0x3f));
                    *o++ = char(0x80 | (code & 0x3f));
                }
            } else if (!(u >= 0xfdd0 && u <= 0xfdef) && u < 0xfffe) {
                *o++ = char(0xe0 | u >> 12);
                *o++ = char(0x80 | (u >> 6 & 0x3f));
                *o++ = char(0x80 | (u & 0x3f));
            }
        }
        out.resize(int(o - out.constData()));
        begin = c;
    }
}

QByteArray EpubWriter::escaped(const QString &text)
{
    QByteArray out;
    appendEscaped(out, text.constData(), text.constData() + text.size());
    return out;
}
