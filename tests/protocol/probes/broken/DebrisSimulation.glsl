#version 410 core
// Stands in for the debris simulation in a probe whose debris can never be prepared.
out vec4 fragColor;

void main()
{
	fragColor = undeclared;
}
