#include "controller/ExportCandidates.h"

int prepareExportCandidates (std::vector<FileEntry>& entries)
{
    int count = 0;
    for (auto& e : entries)
    {
        switch (e.status)
        {
            case EntryStatus::done:
                e.status = EntryStatus::analyzed;
                ++count;
                break;
            case EntryStatus::failed:
                if (e.processed.ok)
                {
                    e.status = EntryStatus::analyzed;
                    ++count;
                }
                break;
            case EntryStatus::analyzed:
            case EntryStatus::warning:
                ++count;
                break;
            case EntryStatus::pending:
            case EntryStatus::skipped:
            case EntryStatus::processing:
                break;
        }
    }
    return count;
}
