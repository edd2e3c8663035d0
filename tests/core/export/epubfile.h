// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

// An exported book as an e-reader finds it: the archive's entries read back with libzip, and the
// package, the tables of contents and the documents parsed as XML. Tests only: everything is
// held in memory.
class EpubFile
{
public:
    struct Item {
        QString id;
        QString href; // from the archive's root
        QString mediaType;
        QString properties;
    };

    // Loads the archive's entries first, then follows META-INF/container.xml to the package
    // document and parses that from memory. It returns false at the first failure, with the reason
    // in error(), and keeps what was read up to then. Names, manifest and spine are appended to,
    // so read each archive with a fresh object.
    bool open(const QString &path)
    {
        m_error.clear();
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!archive)
            return fail(QStringLiteral("not a zip archive (libzip error %1)").arg(error));
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
                return closeAndFail(archive, QStringLiteral("entry %1 unreadable").arg(i));
            const QString name = QString::fromUtf8(stat.name);
            names.append(name);
            stored.append(stat.comp_method == ZIP_CM_STORE);
            zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            if (!file)
                return closeAndFail(archive, QStringLiteral("entry %1 cannot be opened").arg(name));
            QByteArray bytes(int(stat.size), '\0');
            // zip_fread gives the byte count, or -1 on failure, so the comparison with the size
            // catches a short read and an error alike.
            const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
            if (read != zip_int64_t(stat.size))
                return closeAndFail(archive, QStringLiteral("entry %1 cut short").arg(name));
            // A name that occurs twice keeps its last bytes here, while `names` lists it twice.
            entries.insert(name, bytes);
        }
        zip_close(archive);

        // The first local header, as a reader that sniffs the format sees it.
        QFile raw(path);
        if (!raw.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot be read again"));
        // A local header has 30 fixed bytes before the name. For an entry called mimetype with no
        // extra field the content starts at byte 38, and the 20 bytes of application/epub+zip end
        // at 58, inside these 64.
        firstHeader = raw.read(64);

        const QByteArray container = entries.value(QStringLiteral("META-INF/container.xml"));
        // With no rootfile, value(0) gives an empty path, and that ends in the failure below
        // instead of an out-of-range access.
        packagePath =
            attributes(container, QStringLiteral("rootfile"), QStringLiteral("full-path")).value(0);
        const QByteArray package = entries.value(packagePath);
        if (package.isEmpty())
            return fail(QStringLiteral("no package document at \"%1\"").arg(packagePath));
        // Manifest hrefs are relative to the package document. OEBPS/package.opf gives OEBPS/; for
        // a package at the root lastIndexOf is -1, so left(0) gives an empty base.
        const QString base = packagePath.left(packagePath.lastIndexOf(QLatin1Char('/')) + 1);
        QXmlStreamReader xml(package);
        while (!xml.atEnd()) {
            // name() is the local name, so dc:title matches "title" whatever its prefix.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("package")) {
                uniqueIdentifierId = a.value(QLatin1String("unique-identifier")).toString();
            } else if (xml.name() == QLatin1String("item")) {
                manifest.append({a.value(QLatin1String("id")).toString(),
                                 base + a.value(QLatin1String("href")).toString(),
                                 a.value(QLatin1String("media-type")).toString(),
                                 a.value(QLatin1String("properties")).toString()});
            } else if (xml.name() == QLatin1String("itemref")) {
                spine.append(a.value(QLatin1String("idref")).toString());
            } else if (xml.name() == QLatin1String("spine")) {
                spineToc = a.value(QLatin1String("toc")).toString();
            } else if (xml.name() == QLatin1String("identifier")) {
                identifierId = a.value(QLatin1String("id")).toString();
                // readElementText stops on the end tag, so the loop goes on with what follows. If
                // such an element occurs again, the last one is kept.
                identifier = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("title")) {
                title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("language")) {
                language = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("meta") &&
                       a.value(QLatin1String("property")) == QLatin1String("dcterms:modified")) {
                modified = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        }
        // atEnd() is also true after a parse error, so without this check a broken package would
        // pass as a short one.
        if (xml.hasError())
            return fail(QStringLiteral("package: %1").arg(xml.errorString()));
        return true;
    }

    QString error() const { return m_error; }

    // First match in manifest order, or null. The pointer goes into `manifest` and is valid only
    // until that list changes.
    const Item *item(const QString &id) const
    {
        for (const Item &item : manifest) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
    const Item *itemWithProperty(const QString &property) const
    {
        for (const Item &item : manifest) {
            // A space-separated list: "nav" matches "scripted nav", but not a longer word that
            // contains it.
            if (item.properties.split(QLatin1Char(' ')).contains(property))
                return &item;
        }
        return nullptr;
    }
    // The documents in reading order, as paths in the archive.
    QStringList spineDocuments() const
    {
        QStringList paths;
        for (const QString &id : spine) {
            const Item *found = item(id);
            // An idref missing from the manifest still takes an empty place, so indexes here match
            // those in `spine`.
            paths.append(found ? found->href : QString());
        }
        return paths;
    }
    // Resolves an href found in the document at `from` (both from the archive's root).
    static QString resolve(const QString &from, const QString &href)
    {
        QStringList parts = from.split(QLatin1Char('/'));
        // Drops the file name and leaves its folder. From OEBPS/text/a.xhtml, ../toc.ncx goes
        // through OEBPS/text to OEBPS and ends as OEBPS/toc.ncx.
        parts.removeLast();
        for (const QString &part : href.split(QLatin1Char('/'))) {
            if (part == QLatin1String(".."))
                parts.removeLast();
            else if (part != QLatin1String("."))
                parts.append(part);
        }
        return parts.join(QLatin1Char('/'));
    }

    // The text of every element named `name` (local name), in document order.
    static QStringList texts(const QByteArray &xml, const QString &name, QString *error = nullptr)
    {
        QStringList found;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            // IncludeChildElements joins the text of inline markup instead of raising an error. An
            // element nested in one of the same name is consumed with it, not listed again.
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
                found.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        // After a parse error the list still holds what came before it, so a caller that cares
        // must pass `error`.
        if (error)
            *error = reader.hasError() ? reader.errorString() : QString();
        return found;
    }
    static QStringList attributes(const QByteArray &xml, const QString &element,
                                  const QString &attribute)
    {
        QStringList found;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            // An element without the attribute adds an empty string, so the list has one place per
            // matching element. The attribute is matched by its qualified name: lang does not find
            // xml:lang.
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
                found.append(reader.attributes().value(attribute).toString());
        }
        return found;
    }
    // Every element name used in the document, and whether it parsed.
    static QStringList elementNames(const QByteArray &xml, QString *error = nullptr)
    {
        QStringList found;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                found.append(reader.name().toString());
        }
        if (error)
            *error = reader.hasError() ? reader.errorString() : QString();
        return found;
    }

    QStringList names; // in the archive's order
    // Same indexes as `names`; true where the entry is not compressed.
    QList<bool> stored;
    QMap<QString, QByteArray> entries;
    QByteArray firstHeader;
    QString packagePath;
    QString uniqueIdentifierId;
    QString identifierId;
    QString identifier;
    QString title;
    QString language;
    QString modified;
    QList<Item> manifest;
    QStringList spine;
    QString spineToc;

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    bool closeAndFail(zip_t *archive, const QString &why)
    {
        // Frees the handle without writing anything back. Only for failures while the archive is
        // open; after zip_close(), open() uses fail() alone.
        zip_discard(archive);
        return fail(why);
    }
    QString m_error;
};
