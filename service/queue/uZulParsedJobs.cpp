#include "service/queue/uZulParsedJobs.h"

void TZulParsedJobs::Keep(int32_t lID, const QString &lText, std::unique_ptr<TXMLDocument> lDocument)
{
    if (!lDocument || lText.size() > kMaxChars)
        return;
    const std::lock_guard<std::mutex> lock(fMutex);
    const auto old = fKept.find(lID);
    if (old != fKept.end()) {
        fChars -= old->second.Text.size();
        fKept.erase(old);
    }
    while (!fKept.empty() && (fKept.size() >= kMaxJobs || fChars + lText.size() > kMaxChars))
        dropOldest();
    fChars += lText.size();
    fKept.emplace(lID, TKept{lText, std::move(lDocument)});
}

std::unique_ptr<TXMLDocument> TZulParsedJobs::Take(int32_t lID, const QString &lText)
{
    std::unique_ptr<TXMLDocument> document;
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        const auto kept = fKept.find(lID);
        if (kept == fKept.end())
            return nullptr;
        if (kept->second.Text == lText)
            document = std::move(kept->second.Document);
        fChars -= kept->second.Text.size();
        fKept.erase(kept);
    }
    return document;
}

// Row ids grow with time: the smallest is the oldest.
void TZulParsedJobs::dropOldest()
{
    fChars -= fKept.begin()->second.Text.size();
    fKept.erase(fKept.begin());
}
