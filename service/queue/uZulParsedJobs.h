// TZulParsedJobs: the trees of receipt documents the intake parsed, kept for the file pool so
// that a job stored a moment ago is split without parsing its text again. A tree is handed out
// only for the very text it was parsed from: a row whose text changed meanwhile is parsed anew.
//
//   jobs.Keep(id, job.Data, std::move(doc));         // the intake, after storing the row
//   auto doc = jobs.Take(id, rows->GetFieldValueS("pdata"));   // the pool; null: parse it
#pragma once

#include "core/ZulXMLReader.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class TZulParsedJobs
{
public:
    // At most this many trees, of texts of at most kMaxChars characters together, are kept;
    // the oldest go first.
    static constexpr size_t kMaxJobs = 2000;
    static constexpr qsizetype kMaxChars = 1024 * 1024;

    // Keeps lDocument, parsed from lText, for the job row lID. A text longer than kMaxChars
    // is not kept.
    void Keep(int32_t lID, const QString &lText, std::unique_ptr<TXMLDocument> lDocument);
    // The tree kept for lID when it was parsed from lText, no longer kept; null when none is
    // kept or it came from another text (that one is dropped).
    std::unique_ptr<TXMLDocument> Take(int32_t lID, const QString &lText);

private:
    struct TKept
    {
        QString Text;
        std::unique_ptr<TXMLDocument> Document;
    };
    void dropOldest();

    std::mutex fMutex;
    std::map<int32_t, TKept> fKept;
    qsizetype fChars = 0;
};
