# Types of the support module _vesko_core: the class through which vesko_core
# reports an internal fault of a native kernel, named `from _vesko_core import
# InternalError`. Pickling support in that module is private and not typed here.

__all__ = ["InternalError"]

class InternalError(BaseException): ...
