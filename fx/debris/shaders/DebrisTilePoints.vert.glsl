#version 410 core
// One point per tile of the frame; the geometry stage makes it a quad when pieces reach it.
flat out int tile;

void main()
{
	tile = gl_VertexID;
	gl_Position = vec4( 0.0, 0.0, 0.0, 1.0 );
}
