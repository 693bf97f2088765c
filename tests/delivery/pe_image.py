"""What the delivery's checks read from a Windows program (a PE image): its machine, the names of its sections
and the types of its resources. Plain Python, so that no binutils for the target are needed."""
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RESOURCE_DIRECTORY = 2  # index of the resource table among the optional header's data directories
COFF_SYMBOL_SIZE = 18


class PeImage:
    """A PE image's headers; ValueError when data is not one."""

    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, section_count, _, symbol_table, symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = {0x10B: optional + 96, 0x20B: optional + 112}.get(magic)
        if directories is None:
            raise ValueError(f"optional header magic {magic:#x}")
        directory_count = struct.unpack_from("<I", data, directories - 4)[0]
        self.resource_rva = 0
        if directory_count > RESOURCE_DIRECTORY:
            self.resource_rva = struct.unpack_from("<I", data, directories + 8 * RESOURCE_DIRECTORY)[0]
        # Names longer than eight characters (".debug_info") are "/<offset>" into the COFF string table, which
        # follows the symbol table; a stripped image has neither.
        strings = symbol_table + symbol_count * COFF_SYMBOL_SIZE if symbol_table else None
        self.sections = []
        table = optional + optional_size
        for index in range(section_count):
            entry = table + 40 * index
            raw_name = data[entry:entry + 8].rstrip(b"\0").decode("latin-1")
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
            name = raw_name
            if raw_name.startswith("/") and raw_name[1:].isdigit() and strings is not None:
                start = strings + int(raw_name[1:])
                end = data.find(b"\0", start)
                if end > start:
                    name = data[start:end].decode("latin-1")
            self.sections.append((name, rva, virtual_size, raw_offset, raw_size))

    def section_names(self):
        return [section[0] for section in self.sections]

    def debug_sections(self):
        """Sections that hold debug information, and long names that could not be read (the linker gives long
        names to debug sections alone)."""
        return [name for name in self.section_names() if name.startswith((".debug", ".zdebug", "/"))]

    def offset_of(self, rva):
        for _, start, virtual_size, raw_offset, raw_size in self.sections:
            if start <= rva < start + max(virtual_size, raw_size):
                return raw_offset + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def resource_types(self):
        """The numeric types at the root of the resource directory (RT_ICON, RT_GROUP_ICON, ...)."""
        if not self.resource_rva:
            return []
        root = self.offset_of(self.resource_rva)
        named, numbered = struct.unpack_from("<HH", self.data, root + 12)
        types = []
        for index in range(named, named + numbered):
            name = struct.unpack_from("<I", self.data, root + 16 + 8 * index)[0]
            if not name & 0x80000000:
                types.append(name)
        return types
