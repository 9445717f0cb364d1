#pragma once

// A software OpenGL driver allocates and frees megabytes of vertex data for every draw. With glibc's
// defaults those blocks go back to the kernel each frame and come back as fresh pages, whose faults cost a
// close-up a third of its frame time; kept by the allocator, they are reused at once. The viewer sets this
// before anything else, and so do the benchmarks that time what its frames do.
void keepFreedMemoryForReuse();
