/*
 * Moves the making of relief tiles and prints off the asking thread. answerOnWorker packs the
 * request and the deliver callback into a Job owned by a GTask. make fills job->answer on a worker
 * thread. The task's completion callback then passes the answer to deliver on the caller's main
 * context, and the Job is deleted along with the task.
 */
#include "relief_host/worker_answer.h"

#include <gio/gio.h>

#include "relief_host/print_host.h"
#include "relief_host/relief_host.h"

namespace corvane {
namespace {

struct Job {
  WorkerRequest request;
  std::function<void(WorkerAnswer&)> deliver;
  WorkerAnswer answer;
};

WorkerAnswer make(const WorkerRequest& request) {
  if (request.route == RequestRoute::ReliefTile) {
    // A tile carries the engine's status, type and body, plus a Cache-Control header.
    relief::ReliefAnswer tile = reliefService().answer(request.path, request.dropped);
    return {tile.status,
            std::move(tile.contentType),
            std::move(tile.body),
            {{"Cache-Control", std::move(tile.cacheControl)}}};
  }
  std::function<bool()> stillWanted;
  // The print service asks whether the sheet is still wanted, which is the inverse of dropped.
  // With no dropped check, it gets an empty function.
  if (request.dropped) stillWanted = [dropped = request.dropped] { return !dropped(); };
  print::PrintAnswer sheet = printService().answer(request.path, request.query, stillWanted);
  WorkerAnswer answer{sheet.status, std::move(sheet.contentType), std::move(sheet.body), {}};
  if (!sheet.printTitle.empty()) answer.headers.emplace_back("X-Print-Title", std::move(sheet.printTitle));
  return answer;
}

}  // namespace

void answerOnWorker(WorkerRequest request, std::function<void(WorkerAnswer&)> deliver) {
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
        job->deliver(job->answer);
      },
      nullptr);
  g_task_set_task_data(task, new Job{std::move(request), std::move(deliver), {}},
                       [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->answer = make(job->request);
    g_task_return_boolean(t, TRUE);
  });
  // Dropping the local reference here is allowed because g_task_run_in_thread holds its own
  // reference until completion.
  g_object_unref(task);
}

}  // namespace corvane
