// The keys of a bulk append's records, gathered while the records are staged: each record as
// it is staged, the tags' keys of it computed on worker threads a batch of records at a time
// while the caller goes on converting and writing the next ones, and joined in record order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase/tag_keys.h"

namespace vx::xbase {

class StagedKeys {
 public:
  // One slot a tag: its compiled keys (moved in; none for a tag whose keys are not gathered)
  // and the width of its keys. With `threads` workers and keys that read nothing but the
  // record, the keys are computed on them; else on the calling thread as each record comes.
  StagedKeys(std::vector<std::optional<TagKeys>> keys, const std::vector<size_t>& widths, unsigned threads);
  ~StagedKeys();
  StagedKeys(const StagedKeys&) = delete;
  StagedKeys& operator=(const StagedKeys&) = delete;

  size_t tags() const { return keys_.size(); }
  // The record's keys join the tags' (a copy of the record is taken).
  void add(const Record& record);
  // Every key added, each tag's in record order (unsorted). The gathering is over.
  std::vector<FixedKeys> take();

 private:
  struct Batch {
    std::vector<Record> records;
    std::vector<FixedKeys> keys;  // a tag's keys of these records
    size_t left = 0;              // tasks not yet done
  };

  void addKeys(size_t tag, const Record& record, FixedKeys& to) const;
  void dispatch();  // hands the open batch to the workers
  void work();
  void joinDone(std::unique_lock<std::mutex>& hold);  // holding `hold`
  void stop();

  static constexpr size_t kBatch = 1024;

  std::vector<std::optional<TagKeys>> keys_;
  std::vector<uint8_t> fill_;
  std::vector<FixedKeys> out_;
  std::vector<std::vector<FixedKeys>> joined_;  // the keys of the batches done, in record order
  bool threaded_ = false;
  unsigned threads_ = 0;
  size_t inFlight_ = 0;  // batches held at most
  std::unique_ptr<Batch> open_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> pending_;   // oldest first
  std::deque<std::pair<Batch*, size_t>> tasks_;  // (batch, tag)
  bool done_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace vx::xbase
