/*
 * Adds a job and its document to the queue that queueOf returns for it.
 */
#include "app/progress/rows/documentRunHost.h"

#include "app/progress/jobs/workplace.h"

void documentRunHost::queueJob(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
{
    workplace::queueOf(job).addItem(job, document);
}
