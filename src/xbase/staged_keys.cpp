#include "xbase/staged_keys.h"

#include <algorithm>
#include <utility>

namespace vx::xbase {

StagedKeys::StagedKeys(std::vector<std::optional<TagKeys>> keys, const std::vector<size_t>& widths,
                       unsigned threads)
    : keys_(std::move(keys)), fill_(keys_.size()), out_(keys_.size()) {
  bool recordOnly = true;
  std::vector<size_t> live;
  for (size_t k = 0; k < keys_.size(); ++k) {
    out_[k].width = widths[k];
    if (!keys_[k]) continue;
    live.push_back(k);
    fill_[k] = keyFill(keys_[k]->def().keyType);
    // A memo is read through the table's file, which one thread at a time may use.
    if (!keys_[k]->readsOnlyRecord()) recordOnly = false;
  }
  if (threads == 0 || live.empty() || !recordOnly) return;
  owned_.resize(std::min<size_t>(threads, live.size()));
  for (size_t i = 0; i < live.size(); ++i) owned_[i % owned_.size()].push_back(live[i]);
  // Enough batches that no worker waits while the caller stages the next one.
  inFlight_ = 4;
}

StagedKeys::~StagedKeys() { stop(); }

void StagedKeys::addKeys(size_t tag, const Record& record, FixedKeys& to) const {
  const TagKeys& tk = *keys_[tag];
  if (tk.includes(record)) to.add(tk.key(record), record.recno(), fill_[tag]);
}

void StagedKeys::add(const Record& record) {
  if (owned_.empty()) {
    for (size_t k = 0; k < keys_.size(); ++k)
      if (keys_[k]) addKeys(k, record, out_[k]);
    return;
  }
  if (!open_) {
    open_ = std::make_unique<Batch>();
    open_->records.reserve(kBatch);
  }
  open_->records.push_back(record);
  if (open_->records.size() == kBatch) dispatch();
}

void StagedKeys::dispatch() {
  std::unique_ptr<Batch> batch = std::move(open_);
  batch->left = owned_.size();
  std::unique_lock<std::mutex> hold(lock_);
  if (workers_.empty())
    for (size_t w = 0; w < owned_.size(); ++w) workers_.emplace_back([this, w] { work(w); });
  dropDone();
  changed_.wait(hold, [&] { return pending_.size() < inFlight_ || pending_.front()->left == 0; });
  dropDone();
  pending_.push_back(std::move(batch));
  ++nextSeq_;
  hold.unlock();
  changed_.notify_all();
}

void StagedKeys::work(size_t worker) {
  std::unique_lock<std::mutex> hold(lock_);
  for (uint64_t seq = 0;; ++seq) {
    changed_.wait(hold, [&] { return seq < nextSeq_ || done_; });
    if (seq >= nextSeq_) return;
    // Batches go only once every worker is done with them: this one is still there.
    Batch& batch = *pending_[static_cast<size_t>(seq - firstSeq_)];
    const bool skip = failure_ != nullptr;  // after an error the rest is not worth doing
    hold.unlock();
    try {
      if (!skip)
        for (size_t k : owned_[worker])
          for (const Record& rec : batch.records) addKeys(k, rec, out_[k]);
    } catch (...) {
      std::lock_guard<std::mutex> failed(lock_);
      if (!failure_) failure_ = std::current_exception();
    }
    hold.lock();
    --batch.left;
    changed_.notify_all();
  }
}

void StagedKeys::dropDone() {
  // Every worker takes the batches in order: the ones done are at the front.
  while (!pending_.empty() && pending_.front()->left == 0) {
    pending_.pop_front();
    ++firstSeq_;
  }
}

std::vector<FixedKeys> StagedKeys::take() {
  if (!owned_.empty()) {
    if (open_ && !open_->records.empty()) dispatch();
    open_.reset();
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [&] {
        dropDone();
        return pending_.empty();
      });
    }
    stop();
    if (failure_) std::rethrow_exception(failure_);
  }
  return std::move(out_);
}

void StagedKeys::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

}  // namespace vx::xbase
