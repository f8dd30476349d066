#pragma once
// Writes a file beside its target and replaces the target only when every byte is written.
