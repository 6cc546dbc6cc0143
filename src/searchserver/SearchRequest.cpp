/*
 * Reads a request target into a SearchRequest. parse splits the path from the query at the first
 * "?", percent-decodes the path (leaving "+" as it is) and chooses the kind by path. The query is
 * cut at "&" into decoded key/value fields, which readSearch and readSignUp look up by name, first
 * match, letter case ignored. A refused value replaces the whole request with a Bad one that
 * carries only its reason, so callers must check kind before reading other members. fileQuery then
 * turns an accepted Files request into one page's index query.
 */
#include "searchserver/SearchRequest.h"

#include "catalogue/MediaCatalogue.h"
#include "components/HexDigit.h"
#include "components/Utf8Text.h"

using namespace Qt::StringLiterals;

namespace {

// One "key=value" of the query, both decoded. `hasValue` is false for a bare "key".
struct Field
{
    QString key;
    QString value;
    bool hasValue = false;
};

// Empty parts are skipped, so "a=1&&b" or a trailing "&" gives two fields and an empty query gives
// none. A value keeps any later "=": "a=b=c" is key "a", value "b=c".
QList<Field> fieldsOf(QByteArrayView query)
{
    QList<Field> fields;
    qsizetype start = 0;
    // The "<=" lets the last part, which has no "&" after it, be read; start then reaches size + 1
    // and the loop stops.
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArrayView part = query.sliced(start, end - start);
        if (!part.isEmpty()) {
            Field field;
            const qsizetype equals = part.indexOf('=');
            const QByteArrayView key = equals < 0 ? part : part.first(equals);
            field.key = Utf8Text::decodeOrLatin1(SearchRequest::percentDecode(key, true));
            if (equals >= 0) {
                field.hasValue = true;
                field.value = Utf8Text::decodeOrLatin1(
                    SearchRequest::percentDecode(part.sliced(equals + 1), true));
            }
            fields.append(field);
        }
        start = end + 1;
    }
    return fields;
}

// The first field named `key` (letter case ignored, as the server always did).
const Field *fieldNamed(const QList<Field> &fields, QStringView key)
{
    for (const Field &field : fields) {
        if (field.key.compare(key, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

bool flagSet(const QList<Field> &fields, QStringView key)
{
    const Field *field = fieldNamed(fields, key);
    // Only a decoded value of exactly "1" counts: "01", "true" or a bare key do not.
    return field && field->value == u"1";
}

// The media type whose query code is `code`, letter case ignored.
const MediaType *typeWithCode(QStringView code)
{
    for (const MediaType &type : MediaCatalogue::types()) {
        if (type.queryCode.compare(code, Qt::CaseInsensitive) == 0)
            return &type;
    }
    return nullptr;
}

bool hasControl(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

SearchRequest bad(const QString &why)
{
    SearchRequest request;
    request.kind = SearchRequest::Kind::Bad;
    request.error = why;
    return request;
}

// Keywords as the index matches them: every blank or control character separates words
// (binary bytes from a damaged address must not reach the store as one odd word).
QStringList wordsOf(const QString &text)
{
    QString spaced = text;
    for (QChar &c : spaced) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = u' ';
    }
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

void readSearch(const QList<Field> &fields, SearchRequest &request)
{
    // The order decides mixed queries: H wins over S, which wins over U, and Files is what is
    // left. Top100 needs both S=1 and an FT field.
    if (flagSet(fields, u"H")) {
        request.kind = SearchRequest::Kind::Websites;
    } else if (flagSet(fields, u"S") && fieldNamed(fields, u"FT")) {
        request.kind = SearchRequest::Kind::Top100;
        const QString code = fieldNamed(fields, u"FT")->value;
        const MediaType *type = typeWithCode(code);
        if (!type) {
            // Assigning bad() resets every member, so the kind chosen above is lost too.
            request = bad(u"unknown type code"_s);
            return;
        }
        request.typeCode = type->queryCode;
    } else if (flagSet(fields, u"U") || flagSet(fields, u"")) {
        // "&SERVER=S&U=1&" with the client's news links on, "&=1&" with them off.
        request.kind = SearchRequest::Kind::Usenet;
        if (const Field *server = fieldNamed(fields, u"SERVER"))
            request.newsServer = server->value;
    } else {
        request.kind = SearchRequest::Kind::Files;
        // No type at all (an address cut short, say at a typed "#") searches every type.
        request.types = FileQuery::Types::All;
        // Fields are taken in query order and the first one set to "1" that names ALL, Audio,
        // Video or a known type code decides. Other fields set to "1" are passed over.
        for (const Field &field : fields) {
            if (field.value != u"1")
                continue;
            if (field.key.compare(u"ALL", Qt::CaseInsensitive) == 0) {
                request.types = FileQuery::Types::All;
                break;
            }
            if (field.key.compare(u"Audio", Qt::CaseInsensitive) == 0) {
                request.types = FileQuery::Types::Audio;
                break;
            }
            if (field.key.compare(u"Video", Qt::CaseInsensitive) == 0) {
                request.types = FileQuery::Types::Video;
                break;
            }
            if (const MediaType *type = typeWithCode(field.key)) {
                request.types = FileQuery::Types::Single;
                request.typeCode = type->queryCode;
                break;
            }
        }
        const bool ftp = flagSet(fields, u"FTP");
        const bool http = flagSet(fields, u"HTTP");
        // Both flags set, or neither, means any link. For example FTP=1 alone gives FtpOnly.
        request.filter = ftp == http ? LinkFilter::Any
                                     : (ftp ? LinkFilter::FtpOnly : LinkFilter::HttpOnly);
        request.matchFolders = flagSet(fields, u"ADV");
    }

    // T1 is read for every search kind, not only Files. The length is checked on the decoded text
    // before it is split.
    if (const Field *t1 = fieldNamed(fields, u"T1"))
        request.keywordText = t1->value;
    if (request.keywordText.size() > SearchRequest::kMaxKeywordText) {
        request = bad(u"keywords too long"_s);
        return;
    }
    // For example "a\tb  c" gives the three words "a", "b" and "c".
    request.keywords = wordsOf(request.keywordText);
    if (request.keywords.size() > SearchRequest::kMaxKeywords) {
        request = bad(u"too many keywords"_s);
        return;
    }
    // Without PG the page stays 1. A value that is not a whole number from 1 to kMaxPages refuses
    // the request.
    if (const Field *page = fieldNamed(fields, u"PG")) {
        bool ok = false;
        const int number = page->value.toInt(&ok);
        if (!ok || number < 1 || number > SearchRequest::kMaxPages) {
            request = bad(u"bad page number"_s);
            return;
        }
        request.page = number;
    }
}

void readSignUp(const QList<Field> &fields, SearchRequest &request)
{
    request.kind = SearchRequest::Kind::SignUp;
    const Field *email = fieldNamed(fields, u"Email");
    const Field *name = fieldNamed(fields, u"Name");
    const Field *program = fieldNamed(fields, u"Program");
    request.email = email ? email->value.trimmed() : QString();
    request.name = name ? name->value.trimmed() : QString();
    request.program = program ? program->value.trimmed() : QString();
    // Values are checked after trimming, so surrounding blanks neither count toward the length nor
    // trip the control check.
    for (const QString *value : {&request.email, &request.name, &request.program}) {
        if (value->size() > SearchRequest::kMaxSignUpValue || hasControl(*value)) {
            request = bad(u"bad sign-up value"_s);
            return;
        }
    }
    // This is the only content check: any text with an "@" passes as an e-mail address. The
    // program may be empty.
    if (!request.email.contains(u'@') || request.name.isEmpty())
        request = bad(u"sign-up needs an e-mail address and a name"_s);
}

} // namespace

QByteArray SearchRequest::percentDecode(QByteArrayView text, bool plusIsBlank)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "i + 2 < size" makes sure both digits exist; a "%" near the end, or one followed by
        // non-hexadecimal digits, is copied as a plain "%".
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(uchar(text[i + 1]));
            const int low = hexDigitValue(uchar(text[i + 2]));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // Only a literal "+" becomes a blank. A decoded "%2B" has already been appended as "+", so
        // "a+b%2Bc" gives "a b+c".
        out.append(plusIsBlank && c == '+' ? ' ' : c);
    }
    return out;
}

SearchRequest SearchRequest::parse(QByteArrayView target)
{
    const qsizetype question = target.indexOf('?');
    const QByteArrayView rawPath = question < 0 ? target : target.first(question);
    const QByteArrayView query = question < 0 ? QByteArrayView() : target.sliced(question + 1);
    // The path is decoded before it is compared, so an encoded "/" (%2F) counts as a separator in
    // the demo check below.
    const QString path = Utf8Text::decodeOrLatin1(percentDecode(rawPath, false));
    const QList<Field> fields = fieldsOf(query);

    SearchRequest request;
    // The ".asp" paths match in any letter case; "/" and "/demo" must match exactly.
    if (path.compare(u"/search.asp", Qt::CaseInsensitive) == 0) {
        readSearch(fields, request);
    } else if (path.compare(u"/redirect.asp", Qt::CaseInsensitive) == 0) {
        request.kind = Kind::Discovery;
    } else if (path.compare(u"/maillist.asp", Qt::CaseInsensitive) == 0) {
        readSignUp(fields, request);
    } else if (path == u"/") {
        request.kind = Kind::Home;
    } else if (path == u"/demo" || path.startsWith(u"/demo/")) {
        request.kind = Kind::Demo;
        // "/demo/" is six characters long, so "/demo/x.txt" gives "x.txt" and both "/demo" and
        // "/demo/" give "".
        request.demoPath = path.mid(6);
        // The demo folder is flat: a name with a separator or a dot-dot is no file of it.
        if (request.demoPath.contains(u'/') || request.demoPath.contains(u'\\')
            || request.demoPath.startsWith(u'.') || hasControl(request.demoPath))
            request.kind = Kind::NotFound;
    } else {
        request.kind = Kind::NotFound;
    }
    return request;
}

FileQuery SearchRequest::fileQuery(int pageSize) const
{
    FileQuery query;
    query.keywords = keywords;
    query.types = types;
    query.typeCode = typeCode;
    query.filter = filter;
    query.matchFolders = matchFolders;
    // For example page 3 with pageSize 50 gives offset 100 and limit 51.
    query.offset = (page - 1) * pageSize;
    query.limit = pageSize + 1;
    return query;
}
