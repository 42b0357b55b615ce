// expect: posix_spawn_file_actions_addopen
#include <fcntl.h>
#include <spawn.h>
int spelling(posix_spawn_file_actions_t* actions, const char* path)
{
    // The spawned child opens path as its descriptor 1, standard output.
    return posix_spawn_file_actions_addopen(actions, 1, path, O_WRONLY | O_CREAT, 0644);
}
