// How the service asks glibc's allocator to treat the buffers of its cards.
#pragma once

namespace server {

// Every card allocates and frees buffers of 100 to 200 KiB (the decoded template, the drawing
// surface, the encoded file). With glibc's defaults each one is mapped and unmapped, or the
// heap's top is given back and taken again, and the page faults cost twice the drawing itself.
// Afterwards they are kept and reused. Call before the first card.
void keepCardBuffers();

}  // namespace server
