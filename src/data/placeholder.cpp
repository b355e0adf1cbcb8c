// The data store (label file, reference tables, purge) lives in this module.
namespace vx::data {}
