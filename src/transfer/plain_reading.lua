-- SPDX-License-Identifier: GPL-3.0-or-later
-- Shapes a document for reading on a braille line, one line at a time, before
-- pandoc writes it as plain text (pandoc 2.17 and later).
--
-- A table becomes one line per row, its cells in order with " | " between
-- them: pandoc's own grids spend most of a line on borders and padding, and a
-- finger reading them finds the words split over several lines. An image
-- becomes its description, and nothing when it has none.

local kCellSeparator = " | "

-- Parts of one line, apart by "; ": paragraphs and list items of a cell, the
-- rows of a table within it. Empty parts say nothing.
local function joined(parts)
  local line = pandoc.List()
  for _, part in ipairs(parts) do
    if #part > 0 then
      if #line > 0 then line:extend({pandoc.Str(";"), pandoc.Space()}) end
      line:extend(part)
    end
  end
  return line
end

local blocks_inline

local function block_inline(block)
  if block.t == "BulletList" or block.t == "OrderedList" then
    local items = pandoc.List()
    for _, item in ipairs(block.content) do items:insert(blocks_inline(item)) end
    return joined(items)
  elseif block.t == "Div" or block.t == "BlockQuote" then
    return blocks_inline(block.content)
  elseif block.t == "Plain" or block.t == "Para" then
    -- A table within the cell has become lines already.
    local parts, part = pandoc.List(), pandoc.List()
    for _, inline in ipairs(block.content) do
      if inline.t == "LineBreak" then
        parts:insert(part)
        part = pandoc.List()
      else
        part:insert(inline)
      end
    end
    parts:insert(part)
    return joined(parts)
  end
  return pandoc.utils.blocks_to_inlines({block}, {pandoc.Str(";"), pandoc.Space()})
end

blocks_inline = function(blocks)
  local parts = pandoc.List()
  for _, block in ipairs(blocks) do parts:insert(block_inline(block)) end
  return joined(parts)
end

-- A row's cells in order. Empty cells at either end say nothing; one between
-- others keeps its place.
local function row_line(cells)
  local parts = pandoc.List()
  for _, cell in ipairs(cells) do parts:insert(blocks_inline(cell)) end
  while #parts > 0 and #parts[#parts] == 0 do parts:remove() end
  while #parts > 0 and #parts[1] == 0 do parts:remove(1) end
  local line = pandoc.List()
  for k, part in ipairs(parts) do
    if k > 1 then line:insert(pandoc.Str(kCellSeparator)) end
    line:extend(part)
  end
  return line
end

function Table(table)
  local simple = pandoc.utils.to_simple_table(table)
  local rows = pandoc.List({simple.headers})
  rows:extend(simple.rows)
  local lines = pandoc.List()
  for _, cells in ipairs(rows) do
    local line = row_line(cells)
    if #line > 0 then
      if #lines > 0 then lines:insert(pandoc.LineBreak()) end
      lines:extend(line)
    end
  end
  local blocks = pandoc.List()
  if #simple.caption > 0 then blocks:insert(pandoc.Plain(simple.caption)) end
  if #lines > 0 then blocks:insert(pandoc.Plain(lines)) end
  return blocks
end

function Image(image)
  return image.caption
end
