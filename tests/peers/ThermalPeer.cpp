// ThermalPeer: the frame reader, the printer's state and its answers; the link is PeerLink's.
#include "ThermalPeer.h"
