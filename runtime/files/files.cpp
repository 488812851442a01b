// Filled in by its own issue.
namespace zanvo { void files_placeholder() {} }
