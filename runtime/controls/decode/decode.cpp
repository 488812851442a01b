// Filled in by its own issue.
namespace zanvo { void decode_placeholder() {} }
