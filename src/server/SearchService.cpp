/*
 * Turns each HTTP request into a response. SearchRequest::parse picks a kind, and that kind's
 * branch asks the store, the in-memory copy or the demo files, then renders a ResultPage. Each
 * worker thread opens its own IndexReader on first use, in its slot of m_readers, under
 * m_storeLock. A store error logs, drops that worker's reader and answers 503. File searches try
 * the keeper's copy first and fall back to the reader. Sign-ups write to the store directly under
 * the same lock.
 */
#include "server/SearchService.h"

#include "index/IndexStore.h"
#include "index/MemoryFileIndex.h"
#include "searchserver/DemoDirectory.h"
#include "searchserver/ResultPage.h"
#include "searchserver/SearchRequest.h"
#include "server/MemoryIndexKeeper.h"
#include "server/ServerLog.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps Response's default content type, HTML in UTF-8.
HttpListener::Response html(QByteArray body, int status = 200)
{
    HttpListener::Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

HttpListener::Response plain(int status, const QString &text)
{
    HttpListener::Response response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    // Plain answers end with a newline, like the listener's own error bodies.
    response.body = text.toUtf8() + '\n';
    return response;
}

} // namespace

SearchService::SearchService(IndexStore &store, Config config)
    : m_store(store), m_config(std::move(config))
{
    // One reader slot per worker, at least one. The slots start empty and are filled on first use.
    m_readers.resize(size_t(std::max(1, m_config.workers)));
    if (m_config.demo) {
        // The demo files and their listing are made once here, so a request only looks them up.
        for (const DemoDirectory::DemoFile &file : DemoDirectory::files())
            m_demoFiles.insert(file.name, DemoDirectory::content(file));
        m_demoListing = DemoDirectory::listingPage();
    }
    // The keeper is made only when the store keeps a change mark, since that mark is how it
    // notices writes.
    if (m_config.filesInMemory && m_store.hasChangeMark())
        m_keeper = std::make_unique<MemoryIndexKeeper>(m_store, m_storeLock, int(m_readers.size()),
                                                       &ServerLog::line);
}

bool SearchService::waitForFilesInMemory(int milliseconds)
{
    // False when there is no keeper.
    return m_keeper && m_keeper->waitUntilFresh(std::chrono::milliseconds(milliseconds));
}

SearchService::~SearchService() = default;

IndexReader *SearchService::reader(int worker, QString *error)
{
    if (worker < 0 || size_t(worker) >= m_readers.size()) {
        *error = u"no reader slot for worker %1"_s.arg(worker);
        return nullptr;
    }
    std::unique_ptr<IndexReader> &slot = m_readers[size_t(worker)];
    // Each slot is used only by its own worker thread. The lock only serialises making readers
    // against other uses of the store.
    if (!slot) {
        const std::lock_guard guard(m_storeLock);
        slot = m_store.reader(error);
    }
    return slot.get();
}

HttpListener::Response SearchService::storeFailed(int worker, const QString &error)
{
    ServerLog::line(u"store: "_s + error);
    // A reader of a database that went away is made anew on the next request.
    if (worker >= 0 && size_t(worker) < m_readers.size())
        m_readers[size_t(worker)].reset();
    return plain(503, u"The index is not available; please try again later."_s);
}

HttpListener::Response SearchService::handle(const HttpListener::Request &in, int worker)
{
    const SearchRequest request = SearchRequest::parse(in.target);
    // One more hit than a page holds says there is a next page: cut the extra one off and
    // give the link to that page (empty when there is none).
    const auto cutToPage = [&](auto &hits) {
        if (qsizetype(hits.size()) <= ResultPage::kPageSize)
            return QString();
        hits.resize(ResultPage::kPageSize);
        return ResultPage::nextPageLink(request, ResultPage::safeHost(in.host, m_config.publicHost),
                                        request.page + 1);
    };
    QString error;
    switch (request.kind) {
    case SearchRequest::Kind::Discovery:
        return html(ResultPage::discoveryReply(m_config.publicHost));

    case SearchRequest::Kind::Files: {
        // No keywords: an empty page, without touching the store.
        if (request.keywords.isEmpty())
            return html(ResultPage::emptyPage());
        // The reader is opened even when the copy answers, because current() compares that
        // reader's change mark.
        IndexReader *index = reader(worker, &error);
        if (!index)
            return storeFailed(worker, error);
        const FileQuery query = request.fileQuery(ResultPage::kPageSize);
        const auto page = [&](auto &hits) {
            const QString next = cutToPage(hits);
            return html(ResultPage::filesPage(hits, next));
        };
        const std::shared_ptr<const MemoryFileIndex> copy
            = m_keeper ? m_keeper->current(worker, *index) : nullptr;
        if (copy) {
            // thread_local, so each worker reuses one buffer's capacity across queries.
            thread_local std::vector<FileHitText> texts;
            // The copy can decline a query by returning false; the reader then answers it.
            if (copy->findFiles(query, texts)) {
                ++m_fromMemory;
                return page(texts);
            }
        }
        QVector<FileHit> hits;
        if (!index->findFiles(query, hits, &error))
            return storeFailed(worker, error);
        return page(hits);
    }

    case SearchRequest::Kind::Websites: {
        if (request.keywords.isEmpty())
            return html(ResultPage::emptyPage());
        IndexReader *index = reader(worker, &error);
        QVector<SiteHit> hits;
        // Page 3 reads from offset 2*kPageSize and asks for kPageSize+1 sites, so cutToPage can
        // tell whether a page 4 exists.
        if (!index
            || !index->findSites(request.keywords, (request.page - 1) * ResultPage::kPageSize,
                                 ResultPage::kPageSize + 1, hits, &error))
            return storeFailed(worker, error);
        const QString next = cutToPage(hits);
        return html(ResultPage::sitesPage(hits, u"files"_s, next));
    }

    case SearchRequest::Kind::Top100: {
        IndexReader *index = reader(worker, &error);
        QVector<SiteHit> hits;
        // The 100 top sites for the type code, on one page without a next link.
        if (!index || !index->topSites(request.typeCode, 100, hits, &error))
            return storeFailed(worker, error);
        return html(ResultPage::sitesPage(hits, request.typeCode + u" files"_s, {}));
    }

    case SearchRequest::Kind::Usenet:
        // The index holds no news postings yet: an empty page is the honest answer.
        return html(ResultPage::emptyPage());

    case SearchRequest::Kind::SignUp: {
        SignUp signUp;
        signUp.email = request.email;
        signUp.name = request.name;
        signUp.program = request.program;
        signUp.time = QDateTime::currentDateTimeUtc();
        bool stored = false;
        {
            // The sign-up goes through the store itself, not a worker's reader, so it takes the
            // same lock as making readers.
            const std::lock_guard guard(m_storeLock);
            stored = m_store.addSignUp(signUp, &error);
        }
        if (!stored)
            return storeFailed(-1, error);
        return html(ResultPage::messagePage(u"Thank you"_s,
                                            u"You will hear about new versions of "_s
                                                + (request.program.isEmpty() ? u"Haulwave!"_s
                                                                             : request.program)
                                                + u"."_s));
    }

    case SearchRequest::Kind::Demo: {
        // With demos off, the path falls through to 404 like any unknown one.
        if (!m_config.demo)
            break;
        if (request.demoPath.isEmpty())
            return html(m_demoListing);
        const auto file = m_demoFiles.constFind(request.demoPath);
        if (file == m_demoFiles.cend())
            break;
        HttpListener::Response response;
        response.contentType = "audio/wav";
        // The body is the WAV file made at construction.
        response.body = *file;
        return response;
    }

    case SearchRequest::Kind::Home:
        return html(ResultPage::messagePage(
            u"Haulwave! search server"_s,
            u"This server answers the searches of the Haulwave! download program."_s));

    case SearchRequest::Kind::Bad:
        return plain(400, u"Bad request: "_s + request.error);

    case SearchRequest::Kind::NotFound:
        break;
    }
    // NotFound, and demo requests that found nothing, end here.
    return plain(404, u"Not found"_s);
}
